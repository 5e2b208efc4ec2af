#!/usr/bin/python3
"""What mutagen, an independent reader, makes of a saved file.

usage: mutagen_ape_check.py CASES

CASES is a JSON file holding a list of [LABEL, CONTAINER, BEFORE, AFTER,
CHANGES], one for each saved file AFTER made from BEFORE. CONTAINER is monkeysaudio, musepack or wavpack. CHANGES is a JSON object
from APE item keys to the list of text values the saved file must hold under
that key, to null where it must hold none, or, for "Track" and "Disc", to
{"total": T} where the total of BEFORE's value must have become T, its
number kept. The key "*" with null means that no APE tag is left. Every
other item must read in AFTER as it reads in BEFORE, and the container's
stream information must be the same. Prints each difference after the
case's label and exits 1 when there is one; exits 2 when mutagen is missing.
"""
import io
import json
import sys

try:
    from mutagen import apev2, monkeysaudio, musepack, wavpack
except ImportError:
    print("mutagen is not installed")
    sys.exit(2)

OPENERS = {
    "monkeysaudio": monkeysaudio.MonkeysAudio,
    "musepack": musepack.Musepack,
    "wavpack": wavpack.WavPack,
}


def items(path):
    """The APE items by lower-case key: (kind, values or bytes)."""
    try:
        tag = apev2.APEv2(path)
    except apev2.APENoHeaderError:
        return {}
    out = {}
    for key in tag.keys():
        value = tag[key]
        if value.kind == apev2.TEXT:
            out[key.lower()] = ("text", list(value))
        elif value.kind == apev2.EXTERNAL:
            out[key.lower()] = ("link", value.value)
        else:
            out[key.lower()] = ("binary", bytes(value.value).hex())
    return out


def behind_id3v2(path):
    """The file's bytes behind its leading ID3v2 tags: mutagen's Monkey's
    Audio reader wants "MAC " first, where the other readers pass over a
    leading tag."""
    with open(path, "rb") as f:
        data = f.read()
    start = 0
    while data[start:start + 3] == b"ID3" and len(data) >= start + 10:
        size = 0
        for byte in data[start + 6:start + 10]:
            size = (size << 7) | (byte & 0x7F)
        footer = 10 if data[start + 5] & 0x10 else 0
        start += 10 + size + footer
    return io.BytesIO(data[start:])


def stream_info(info):
    """What the stream holds; not the bit rate, which mutagen works out from
    the size of the file, tags included."""
    return {
        name: getattr(info, name)
        for name in ("length", "sample_rate", "channels", "bits_per_sample", "version")
        if hasattr(info, name)
    }


def with_total(old, total):
    """The values of a "number/total" item once its total is T: every value
    loses its total, the first one with a number gains T."""
    numbers = [value.split("/", 1)[0] for value in old[1]] if old else []
    numbers = [number for number in numbers if number]
    if not numbers:
        return ("text", ["/" + total])
    return ("text", [numbers[0] + "/" + total] + numbers[1:])


def differences(container, before, after, changes):
    opener = OPENERS[container]
    problems = []
    info_before = stream_info(opener(behind_id3v2(before)).info)
    info_after = stream_info(opener(behind_id3v2(after)).info)
    if info_before != info_after:
        problems.append("stream info %r became %r" % (info_before, info_after))

    expected = items(before)
    for key, change in changes.items():
        key = key.lower()
        if key == "*":
            expected = {}
        elif change is None:
            expected.pop(key, None)
        elif isinstance(change, dict):
            expected[key] = with_total(expected.get(key), change["total"])
        else:
            expected[key] = ("text", change)
    found = items(after)
    for key in sorted(set(expected) | set(found)):
        if expected.get(key) != found.get(key):
            problems.append("%s: expected %r, found %r" % (key, expected.get(key), found.get(key)))
    return problems


def main():
    with open(sys.argv[1], encoding="utf-8") as cases:
        failed = False
        for label, container, before, after, changes in json.load(cases):
            for problem in differences(container, before, after, changes):
                print("%s: %s" % (label, problem))
                failed = True
    sys.exit(1 if failed else 0)


main()
