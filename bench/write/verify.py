"""Checks, with mutagen, that a writer did the benchmark's work: every file
has the new title and, in grow mode, the new front cover's bytes (in fit
mode the corpus's cover, untouched). Prints what is wrong and exits 1.

    verify.py <grow|fit> <title> <cover.jpg> <file>...
"""
import base64
import os
import sys

import mutagen
from mutagen.flac import FLAC, Picture
from mutagen.mp4 import MP4
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis

FRONT_COVER = 3


def title_and_covers(path):
    audio = mutagen.File(path)
    if isinstance(audio, MP4):
        return audio["\xa9nam"][0], [bytes(c) for c in audio.get("covr", [])]
    if isinstance(audio, FLAC):
        return audio["TITLE"][0], [p.data for p in audio.pictures if p.type == FRONT_COVER]
    if isinstance(audio, (OggVorbis, OggOpus)):
        pictures = [Picture(base64.b64decode(b)) for b in audio.get("METADATA_BLOCK_PICTURE", [])]
        return audio["TITLE"][0], [p.data for p in pictures if p.type == FRONT_COVER]
    tags = audio.tags
    covers = [f.data for f in tags.getall("APIC") if f.type == FRONT_COVER]
    return str(tags["TIT2"]), covers


def main():
    mode, title, cover_path, *files = sys.argv[1:]
    with open(cover_path, "rb") as handle:
        cover = handle.read()
    wrong = []
    for path in files:
        number = int(os.path.basename(path).split(".")[0]) if mode == "fit" else 0
        expected = title if mode == "grow" else f"Track TITLE number {number}"
        found, covers = title_and_covers(path)
        if found != expected:
            wrong.append(f"{path}: title {found!r}")
        if mode == "grow" and covers != [cover]:
            wrong.append(f"{path}: front covers of {[len(c) for c in covers]} bytes")
        if mode == "fit" and len(covers) != 1:
            wrong.append(f"{path}: {len(covers)} front covers")
    for line in wrong[:10]:
        print(line)
    sys.exit(1 if wrong else 0)


if __name__ == "__main__":
    main()
