#!/usr/bin/env bash
# Regenerates every file under tests/fixtures/ from real encoders and taggers
# (Debian packages: ffmpeg lame sox flac vorbis-tools opus-tools speex wavpack
# musepack-tools eyed3 id3v2 python3-mutagen atomicparsley kid3-cli
# libimage-exiftool-perl). Cases that no tool writes are built from the
# published layouts by the Python scripts beside the shell scripts. The fixtures are committed, so tests need none of these tools.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
out="$root/tests/fixtures"
mkdir -p "$out"
"$here/fixtures/id3v2_family.sh" "$out"
"$here/fixtures/id3v2_padding.sh" "$out"
"$here/fixtures/other_formats.sh" "$out"
"$here/fixtures/leading_id3v2.sh" "$out"
"$here/fixtures/real_taggers.sh" "$out"
"$here/fixtures/mp4_write.sh" "$out"
"$here/fixtures/interop.sh" "$out"
"$here/fixtures/mp4_free_space.sh" "$out"

# --- RF64/BW64 WAV and files that are no audio of ours ----------------------
# RF64 from ffmpeg (-rf64 always): untagged, written to a pipe (ds64 sizes
# left 0), and with an ID3 chunk after the audio (a tag written by mutagen,
# appended with the ds64 form size made right, as no tool writes one into
# RF64). ffmpeg writes no BW64, so the BW64 file is the RF64 one with its
# magic patched. Then inputs that hold a frame sync by chance and must be
# refused: Sony Wave64, JPEG (with ffmpeg's comment), GIF and ICO pictures
# from ffmpeg, and an M4A (moov first) whose "ftyp" is damaged.
(
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
  bitexact=(-fflags +bitexact -flags +bitexact -map_metadata -1)
  sine=(-f lavfi -i "sine=frequency=440:duration=0.1:sample_rate=8000" -ac 1)
  ff "${sine[@]}" -c:a pcm_s16le "${bitexact[@]}" -rf64 always "$out/wav/rf64-by-ffmpeg.wav"
  ff "${sine[@]}" -c:a pcm_s16le "${bitexact[@]}" -rf64 always -f wav - |
    cat >"$out/wav/rf64-piped-by-ffmpeg.wav"
  /usr/bin/python3 - "$out/wav" "$work" <<'PY'
import struct, sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK
wav, work = sys.argv[1], sys.argv[2]
rf64 = open(f"{wav}/rf64-by-ffmpeg.wav", "rb").read()
bw64 = b"BW64" + rf64[4:]
open(f"{wav}/bw64-patched-from-rf64.wav", "wb").write(bw64)
tag = ID3()
for frame in (TIT2(encoding=3, text="RF64 Title"), TPE1(encoding=3, text="RF64 Artist"),
              TALB(encoding=3, text="RF64 Album"), TRCK(encoding=3, text="2/5")):
    tag.add(frame)
open(f"{work}/tag.id3", "wb").close()
tag.save(f"{work}/tag.id3", v2_version=4, padding=lambda info: 0)
body = open(f"{work}/tag.id3", "rb").read()
chunk = b"id3 " + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")
data = bytearray(rf64 + chunk)
assert data[12:16] == b"ds64"
data[20:28] = struct.pack("<Q", len(data) - 8)
open(f"{wav}/rf64-id3-chunk-appended.wav", "wb").write(data)
PY
  ff "${sine[@]}" -c:a pcm_s16le "${bitexact[@]}" -f w64 "$out/misc/w64-by-ffmpeg.w64"
  ff -f lavfi -i "color=c=black:s=8x8" -frames:v 1 -pix_fmt yuvj420p "$out/misc/ffmpeg-8x8.jpg"
  ff -f lavfi -i "color=c=black:s=8x8" -frames:v 1 "$out/misc/ffmpeg-8x8.gif"
  ff -f lavfi -i "color=c=white:s=8x8" -frames:v 1 "$out/misc/ffmpeg-8x8.ico"
  ff -f lavfi -i "anoisesrc=d=0.1:c=pink:r=8000:a=0.2:seed=7" -ac 1 -c:a aac -b:a 16k \
    "${bitexact[@]}" -movflags +faststart "$work/moov-first.m4a"
  /usr/bin/python3 - "$work/moov-first.m4a" "$out/misc/m4a-ftyp-damaged.m4a" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
assert data[4:8] == b"ftyp"
data[4:8] = b"ftyq"
open(sys.argv[2], "wb").write(data)
PY
  for file in "$out"/wav/{rf64,bw64}-*.wav; do
    ffmpeg -nostdin -hide_banner -loglevel fatal -i "$file" -f null - ||
      {
        echo "ffmpeg cannot decode $file" >&2
        exit 1
      }
  done
)

# --- Damaged input: files from the encoders with one structure damaged -------
"$here/fixtures/damaged_input.sh" "$out"
