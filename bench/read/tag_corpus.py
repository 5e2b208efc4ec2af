"""Tags every file of one benchmark corpus folder with mutagen.

    tag_corpus.py <mp3|flac|ogg|opus|m4a> <cover.jpg> <folder>
"""
import base64
import os
import sys

from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, COMM, ID3, TALB, TCON, TDRC, TIT2, TPE1, TPE2, TPOS, TRCK, TXXX
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis
from mutagen.wave import WAVE


def fields(i):
    return {
        "title": f"Track title number {i}",
        "artist": f"Artist {i % 17}",
        "artists": f"Artist {i % 17}, Guest {i % 5}",
        "album": f"Album {i // 12}",
        "albumartist": f"Album Artist {i // 12}",
        "date": f"{1990 + i % 30}-05-03",
        "genre": "Rock",
        "track": f"{i % 12 + 1}/12",
        "disc": "1/1",
        "comment": "Benchmark corpus file",
    }


def flac_picture(cover):
    picture = Picture()
    picture.type = 3
    picture.mime = "image/jpeg"
    picture.desc = "cover"
    picture.data = cover
    return picture


def id3_frames(tags, f, cover):
    tags.add(TIT2(encoding=3, text=f["title"]))
    tags.add(TPE1(encoding=3, text=f["artist"]))
    tags.add(TXXX(encoding=3, desc="ARTISTS", text=f["artists"]))
    tags.add(TALB(encoding=3, text=f["album"]))
    tags.add(TPE2(encoding=3, text=f["albumartist"]))
    tags.add(TDRC(encoding=3, text=f["date"]))
    tags.add(TCON(encoding=3, text=f["genre"]))
    tags.add(TRCK(encoding=3, text=f["track"]))
    tags.add(TPOS(encoding=3, text=f["disc"]))
    tags.add(COMM(encoding=3, lang="eng", desc="", text=f["comment"]))
    if cover:
        tags.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="cover", data=cover))


def tag_mp3(path, f, cover):
    tags = ID3()
    id3_frames(tags, f, cover)
    tags.save(path)


def tag_wav(path, f, cover):
    audio = WAVE(path)
    audio.add_tags()
    id3_frames(audio.tags, f, cover)
    audio.save()


def vorbis_fields(tags, f):
    number, total = f["track"].split("/")
    disc, discs = f["disc"].split("/")
    tags["TITLE"] = f["title"]
    tags["ARTIST"] = f["artist"]
    tags["ARTISTS"] = f["artists"]
    tags["ALBUM"] = f["album"]
    tags["ALBUMARTIST"] = f["albumartist"]
    tags["DATE"] = f["date"]
    tags["GENRE"] = f["genre"]
    tags["TRACKNUMBER"] = number
    tags["TRACKTOTAL"] = total
    tags["DISCNUMBER"] = disc
    tags["DISCTOTAL"] = discs
    tags["COMMENT"] = f["comment"]


def tag_flac(path, f, cover):
    audio = FLAC(path)
    vorbis_fields(audio, f)
    if cover:
        audio.add_picture(flac_picture(cover))
    audio.save()


def tag_ogg(audio, f, cover):
    vorbis_fields(audio, f)
    if cover:
        block = base64.b64encode(flac_picture(cover).write()).decode("ascii")
        audio["METADATA_BLOCK_PICTURE"] = [block]
    audio.save()


def tag_m4a(path, f, cover):
    audio = MP4(path)
    number, total = (int(x) for x in f["track"].split("/"))
    disc, discs = (int(x) for x in f["disc"].split("/"))
    audio["\xa9nam"] = f["title"]
    audio["\xa9ART"] = f["artist"]
    audio["----:com.apple.iTunes:ARTISTS"] = [MP4FreeForm(f["artists"].encode())]
    audio["\xa9alb"] = f["album"]
    audio["aART"] = f["albumartist"]
    audio["\xa9day"] = f["date"]
    audio["\xa9gen"] = f["genre"]
    audio["trkn"] = [(number, total)]
    audio["disk"] = [(disc, discs)]
    audio["\xa9cmt"] = f["comment"]
    if cover:
        audio["covr"] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_JPEG)]
    audio.save()


def main():
    kind, cover_path, folder = sys.argv[1:4]
    cover = None
    if cover_path != "none":
        with open(cover_path, "rb") as handle:
            cover = handle.read()
    for i, name in enumerate(sorted(os.listdir(folder))):
        path = os.path.join(folder, name)
        f = fields(i)
        if kind == "mp3":
            tag_mp3(path, f, cover)
        elif kind == "wav":
            tag_wav(path, f, cover)
        elif kind == "flac":
            tag_flac(path, f, cover)
        elif kind == "ogg":
            tag_ogg(OggVorbis(path), f, cover)
        elif kind == "opus":
            tag_ogg(OggOpus(path), f, cover)
        elif kind == "m4a":
            tag_m4a(path, f, cover)


if __name__ == "__main__":
    main()
