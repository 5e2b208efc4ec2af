#!/usr/bin/python3
"""Reads the ID3v2 tag of each file named on the command line with mutagen
and with eyeD3, and prints what each reader finds, one JSON array per line:

  [file, "mutagen", "version", "2.4.0"]
  [file, "mutagen", "frame", ID, fields...]   text values, TXXX description
                                              and values, COMM language,
                                              description and values, APIC
                                              MIME type, type, description
                                              and data in hex; the ID alone
                                              for other frames
  [file, "eyed3", "version", "2.4.0"]
  [file, "eyed3", "title", title]
  [file, "eyed3", "frame", ID]
  [file, reader, "error", text]               the reader failed on the file

Runs with the interpreter that has Debian's python3-mutagen and
python3-eyed3 (/usr/bin/python3)."""
import json
import logging
import sys

import eyed3
import mutagen.id3


def emit(*fields):
    print(json.dumps(list(fields), ensure_ascii=False))


def mutagen_fields(frame):
    name = frame.FrameID
    if name == "TXXX":
        return [frame.desc] + [str(v) for v in frame.text]
    if name == "COMM":
        return [frame.lang, frame.desc] + [str(v) for v in frame.text]
    if name == "APIC":
        return [frame.mime, str(int(frame.type)), frame.desc, frame.data.hex()]
    if name.startswith("T") and hasattr(frame, "text"):
        return [str(v) for v in frame.text]
    return []


def read_with_mutagen(path):
    try:
        tag = mutagen.id3.ID3(path, translate=False, load_v1=False)
    except Exception as error:  # a reader failing is a finding, not a crash
        emit(path, "mutagen", "error", repr(error))
        return
    emit(path, "mutagen", "version", ".".join(str(n) for n in tag.version))
    for frame in tag.values():
        emit(path, "mutagen", "frame", frame.FrameID, *mutagen_fields(frame))
    for raw in tag.unknown_frames:
        emit(path, "mutagen", "frame", raw[:4].decode("latin-1"))


def read_with_eyed3(path):
    try:
        audio = eyed3.load(path)
        tag = audio.tag if audio else None
        if tag is None:
            emit(path, "eyed3", "error", "no tag")
            return
        emit(path, "eyed3", "version", ".".join(str(n) for n in tag.version))
        emit(path, "eyed3", "title", tag.title or "")
        for frame_id in tag.frame_set.keys():
            emit(path, "eyed3", "frame", frame_id.decode("latin-1"))
    except Exception as error:
        emit(path, "eyed3", "error", repr(error))


def main():
    eyed3.log.setLevel(logging.CRITICAL)
    for path in sys.argv[1:]:
        read_with_mutagen(path)
        read_with_eyed3(path)


if __name__ == "__main__":
    main()
