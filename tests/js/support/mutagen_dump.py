#!/usr/bin/python3
"""Dumps the raw fields of each file's primary tag, as mutagen reads them, as
one JSON array (one object per path given on the command line).

The file type is found from the content, by the same signatures the add-on
probes, so that the tag mutagen is asked for is the one the add-on uses:
ID3v2 for MPEG audio, AAC, WAV and AIFF, Vorbis comments for FLAC and Ogg,
the ilst for MP4, APE for Monkey's Audio, Musepack and WavPack.

Each object: {"path", "type", "tag"} where "tag" is null when the file has no
primary tag, or {"error": text} when mutagen fails. Picture bytes are base64.
Values are kept as mutagen gives them; the mapping to a tag record is done by
mutagen_expect.js.
"""

import base64
import io
import json
import struct
import sys

from mutagen.apev2 import APEv2, APENoHeaderError
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, ID3, ID3NoHeaderError
from mutagen.mp4 import MP4, Atoms
from mutagen.oggopus import OggOpus
from mutagen.oggspeex import OggSpeex
from mutagen.oggvorbis import OggVorbis

MAX_JUNK = 1024


def b64(data):
    return base64.b64encode(bytes(data)).decode("ascii")


# ---------------------------------------------------------------------------
# File type from the content


def id3v2_size(head):
    if len(head) < 10 or head[:3] != b"ID3" or head[3] == 0xFF or head[4] == 0xFF:
        return None
    if any(b & 0x80 for b in head[6:10]):
        return None
    return 10 + ((head[6] << 21) | (head[7] << 14) | (head[8] << 7) | head[9])


def frame_sync_type(b):
    if b[0] != 0xFF or (b[1] & 0xE0) != 0xE0:
        return None
    if (b[1] & 0xF6) == 0xF0:
        return "aac"
    version, layer = (b[1] >> 3) & 3, (b[1] >> 1) & 3
    if version == 1 or layer == 0 or (b[2] >> 4) == 0xF or ((b[2] >> 2) & 3) == 3:
        return None
    return "mpeg"


def search_sync(data, start):
    window = data[start:start + MAX_JUNK + 4]
    for i in range(0, len(window) - 3):
        found = frame_sync_type(window[i:i + 4])
        if found:
            return found
    return None


def file_type(data):
    head = data[:36]
    behind = id3v2_size(head)
    if behind is not None:
        after = data[behind:behind + 4]
        if after.startswith(b"MAC"):
            return "ape"
        if after.startswith(b"fLaC"):
            return "flac"
        if after.startswith(b"MPCK") or after.startswith(b"MP+"):
            return "mpc"
        if after.startswith(b"wvpk"):
            return "wavpack"
        return search_sync(data, behind)
    if head.startswith(b"MAC "):
        return "ape"
    if head.startswith(b"fLaC"):
        return "flac"
    if head.startswith(b"MPCK") or head.startswith(b"MP+"):
        return "mpc"
    if head.startswith(b"wvpk"):
        return "wavpack"
    if head.startswith(b"RIFF") and head[8:12] == b"WAVE":
        return "wav"
    if head.startswith(b"FORM") and head[8:12] in (b"AIFF", b"AIFC"):
        return "aiff"
    if head[4:8] == b"ftyp":
        return "mp4"
    if head.startswith(b"OggS") and len(head) >= 27:
        packet = head[27 + head[26]:]
        for signature, kind in ((b"\x01vorbis", "vorbis"), (b"OpusHead", "opus"),
                                (b"Speex   ", "speex")):
            if packet.startswith(signature):
                return kind
        return None
    return search_sync(data, 0)


# ---------------------------------------------------------------------------
# ID3v2


def syncsafe(raw):
    return (raw[0] << 21) | (raw[1] << 14) | (raw[2] << 7) | raw[3]


def raw_frames(tag_bytes):
    """(identifier, payload) of each frame of an ID3v2 tag in stored order,
    from the frame headers alone; the payload is None where a frame flag
    (compression, encryption, unsynchronisation) hides the plain bytes. None
    when the tag cannot be walked (a compressed ID3v2.2 tag)."""
    major, flags = tag_bytes[3], tag_bytes[5]
    body = tag_bytes[10:10 + syncsafe(tag_bytes[6:10])]
    if major == 2 and flags & 0x40:
        return None
    if major < 4 and flags & 0x80:
        body = body.replace(b"\xff\x00", b"\xff")
    pos = 0
    if major >= 3 and flags & 0x40:
        pos = 4 + int.from_bytes(body[:4], "big") if major == 3 else syncsafe(body[:4])
    header = 6 if major == 2 else 10
    frames = []
    while pos + header <= len(body):
        if major == 2:
            fid, length, hidden = body[pos:pos + 3], int.from_bytes(body[pos + 3:pos + 6], "big"), 0
        else:
            fid, raw = body[pos:pos + 4], body[pos + 4:pos + 8]
            length = syncsafe(raw) if major == 4 else int.from_bytes(raw, "big")
            hidden = body[pos + 9] & (0x0F if major == 4 else 0xC0)
        if fid.strip(b"\0") == b"":
            break
        payload = body[pos + header:pos + header + length]
        frames.append((fid.decode("latin-1"), None if hidden else payload))
        pos += header + length
    return frames


TEXT_CODECS = {0: "latin-1", 1: "utf-16", 2: "utf-16-be", 3: "utf-8"}


def raw_text(payload):
    """The NUL-separated values of a text frame's payload, undecoded by
    mutagen (which rewrites time stamps such as TDRC)."""
    if payload is None or not payload or payload[0] not in TEXT_CODECS:
        return None
    try:
        text = payload[1:].decode(TEXT_CODECS[payload[0]])
    except UnicodeDecodeError:
        return None
    return text.rstrip("\0").split("\0")


# When mutagen loads a second picture of a description it already holds, it
# gives that picture one " " more (APIC._merge_frame), so that its keys stay
# unique. The dump counts those spaces and reports the description stored.
_merge_pictures = APIC._merge_frame


def _counted_merge(self, other):
    other.spaces_added_on_load = getattr(other, "spaces_added_on_load", 0) + 1
    return _merge_pictures(self, other)


APIC._merge_frame = _counted_merge


def id3_frames(tag):
    frames = []
    for frame in tag.values():
        entry = {"id": frame.FrameID}
        if hasattr(frame, "text") and not hasattr(frame, "data"):
            entry["text"] = [str(value) for value in frame.text]
        if hasattr(frame, "desc"):
            entry["desc"] = frame.desc
        if hasattr(frame, "lang"):
            entry["lang"] = frame.lang
        if frame.FrameID == "APIC":
            added = getattr(frame, "spaces_added_on_load", 0)
            entry.update(type=int(frame.type), mime=frame.mime, data=b64(frame.data),
                         desc=frame.desc[:len(frame.desc) - added])
        frames.append(entry)
    return frames


def id3_dump(tag_bytes):
    """The ID3v2 tag at the start of tag_bytes, which may run on past the tag
    (mutagen reads an extended header on top of the tag size)."""
    try:
        tag = ID3(io.BytesIO(tag_bytes), translate=False, load_v1=False)
    except ID3NoHeaderError:
        return None
    walked = raw_frames(tag_bytes)
    dates = None if walked is None else [
        {"id": fid, "text": raw_text(payload)} for fid, payload in walked
        if fid in ("TDRC", "TYER", "TYE")]
    return {"kind": "id3", "version": list(tag.version), "frames": id3_frames(tag),
            "rawIds": None if walked is None else [fid for fid, _ in walked],
            "rawDates": dates}


def leading_id3(data):
    return None if id3v2_size(data[:10]) is None else id3_dump(data)


def chunk_id3(data, big_endian, start):
    """The first "ID3 " or "id3 " chunk of a RIFF or AIFF file."""
    pos, order = start, ">I" if big_endian else "<I"
    while pos + 8 <= len(data):
        kind = data[pos:pos + 4]
        (size,) = struct.unpack(order, data[pos + 4:pos + 8])
        if kind in (b"ID3 ", b"id3 "):
            return id3_dump(data[pos + 8:])
        pos += 8 + size + (size & 1)
    return None


# ---------------------------------------------------------------------------
# Vorbis comments, MP4, APE


def picture_entry(pic):
    return {"type": pic.type, "mime": pic.mime, "desc": pic.desc, "data": b64(pic.data)}


def vorbis_dump(audio, blocks):
    fields = [[key, value] for key, value in (audio.tags or [])]
    field_pictures = []
    for key, value in fields:
        if key.upper() == "METADATA_BLOCK_PICTURE":
            field_pictures.append(picture_entry(Picture(base64.b64decode(value))))
    return {"kind": "vorbis", "fields": fields, "blocks": blocks,
            "fieldPictures": field_pictures}


def flac_dump(path):
    audio = FLAC(path)
    if audio.tags is None and not audio.pictures:
        return None
    return vorbis_dump(audio, [picture_entry(pic) for pic in audio.pictures])


def mp4_data_atoms(atom_bytes):
    """(type code, payload) of each data atom inside an item atom."""
    pos, found = 8, []
    while pos + 16 <= len(atom_bytes):
        size, kind = struct.unpack(">I4s", atom_bytes[pos:pos + 8])
        if size < 16:
            break
        if kind == b"data":
            code = int.from_bytes(atom_bytes[pos + 9:pos + 12], "big")
            found.append((code, atom_bytes[pos + 16:pos + size]))
        pos += size
    return found


def mp4_dump(path):
    with open(path, "rb") as f:
        atoms = Atoms(f)
        try:
            ilst = atoms.path(b"moov", b"udta", b"meta", b"ilst")[-1]
        except KeyError:
            return None
        names, raw = [], {}
        for child in ilst.children or []:
            name = child.name.decode("latin-1")
            names.append(name)
            if name in ("gnre", "covr"):
                f.seek(child.offset)
                raw.setdefault(name, mp4_data_atoms(f.read(child.length)))
    tags = MP4(path).tags or {}
    items = []
    for key, values in tags.items():
        if key in ("gnre", "covr") or (key == "\xa9gen" and "\xa9gen" not in names):
            continue  # read raw above; mutagen turns gnre into a ©gen name
        entry = {"key": key}
        if key in ("trkn", "disk"):
            entry["pairs"] = [list(pair) for pair in values]
        elif key.startswith("----:"):
            entry["freeform"] = [{"format": int(v.dataformat), "text": bytes(v).decode("utf-8")
                                  if int(v.dataformat) == 1 else None} for v in values]
        elif all(isinstance(v, str) for v in values):
            entry["text"] = list(values)
        else:
            entry["other"] = True
        items.append(entry)
    gnre = [int.from_bytes(payload[:2], "big") & 0xFF for _, payload in raw.get("gnre", [])]
    covers = [{"code": code, "data": b64(payload)} for code, payload in raw.get("covr", [])]
    return {"kind": "mp4", "atoms": names, "items": items, "gnre": gnre, "covr": covers}


def ape_dump(path):
    try:
        tag = APEv2(path)
    except APENoHeaderError:
        return None
    items = []
    for key, value in tag.items():
        kind = {0: "text", 1: "binary", 2: "external"}.get(value.kind, "other")
        items.append([key, kind, str(value) if kind == "text" else None])
    return {"kind": "ape", "items": items}


def dump(path):
    with open(path, "rb") as f:
        data = f.read()
    kind = file_type(data)
    readers = {
        "mpeg": lambda: leading_id3(data),
        "aac": lambda: leading_id3(data),
        "wav": lambda: chunk_id3(data, False, 12),
        "aiff": lambda: chunk_id3(data, True, 12),
        "flac": lambda: flac_dump(path),
        "vorbis": lambda: vorbis_dump(OggVorbis(path), []),
        "opus": lambda: vorbis_dump(OggOpus(path), []),
        "speex": lambda: vorbis_dump(OggSpeex(path), []),
        "mp4": lambda: mp4_dump(path),
        "ape": lambda: ape_dump(path),
        "mpc": lambda: ape_dump(path),
        "wavpack": lambda: ape_dump(path),
    }
    result = {"path": path, "type": kind, "tag": None}
    if kind is not None:
        try:
            result["tag"] = readers[kind]()
        except Exception as error:  # noqa: BLE001 - reported per file, not fatal
            result["tag"] = {"error": "%s: %s" % (type(error).__name__, error)}
    return result


if __name__ == "__main__":
    json.dump([dump(path) for path in sys.argv[1:]], sys.stdout, ensure_ascii=False)
