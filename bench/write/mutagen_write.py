"""mutagen doing the writing benchmark's work (see write_args.h): the title,
and in grow mode the front cover replaced, saved in place.

    mutagen_write.py <grow|fit> <title> <cover.jpg> <warm-up file> <file>...

Prints {"seconds": time of the pass, "files": count, "peakKib": VmHWM}.
"""
import base64
import json
import os
import sys
import time

import mutagen
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, TIT2
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis

FRONT_COVER = 3


def fit_title(path):
    return f"Track TITLE number {int(os.path.basename(path).split('.')[0])}"


def flac_picture(cover):
    picture = Picture()
    picture.type = FRONT_COVER
    picture.mime = "image/jpeg"
    picture.data = cover
    return picture


def write(path, grow, title, cover):
    audio = mutagen.File(path)
    if not grow:
        title = fit_title(path)
    if isinstance(audio, MP4):
        audio["\xa9nam"] = title
        if grow:
            audio["covr"] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_JPEG)]
    elif isinstance(audio, FLAC):
        audio["TITLE"] = title
        if grow:
            others = [p for p in audio.pictures if p.type != FRONT_COVER]
            audio.clear_pictures()
            for picture in [flac_picture(cover)] + others:
                audio.add_picture(picture)
    elif isinstance(audio, (OggVorbis, OggOpus)):
        audio["TITLE"] = title
        if grow:
            kept = [
                block
                for block in audio.get("METADATA_BLOCK_PICTURE", [])
                if Picture(base64.b64decode(block)).type != FRONT_COVER
            ]
            new = base64.b64encode(flac_picture(cover).write()).decode("ascii")
            audio["METADATA_BLOCK_PICTURE"] = [new] + kept
    else:  # MP3 and WAV: ID3v2
        tags = audio.tags
        tags.setall("TIT2", [TIT2(encoding=3, text=title)])
        if grow:
            for key in [k for k, frame in tags.items() if k.startswith("APIC")]:
                if tags[key].type == FRONT_COVER:
                    del tags[key]
            tags.add(APIC(encoding=3, mime="image/jpeg", type=FRONT_COVER, desc="", data=cover))
    audio.save()


def own_peak_kib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def main():
    mode, title, cover_path, warm_up, *files = sys.argv[1:]
    with open(cover_path, "rb") as handle:
        cover = handle.read()
    grow = mode == "grow"
    write(warm_up, grow, title, cover)
    start = time.perf_counter()
    for path in files:
        write(path, grow, title, cover)
    seconds = time.perf_counter() - start
    print(json.dumps({"seconds": seconds, "files": len(files), "peakKib": own_peak_kib()}))


if __name__ == "__main__":
    main()
