#!/usr/bin/env bash
# Builds what the writing benchmark needs under bench/corpus/:
#   mp3 flac ogg opus m4a/  the reading benchmark's corpora (bench/read/make_corpus.sh),
#                           made first when missing
#   wav/                    N WAV files of the same 3 s of audio, with the MP3 corpus's
#                           ID3v2 frames and cover in an "id3 " chunk (tag_wav.py)
#   write/cover-130k.jpg    the ~130 KB JPEG that the corpus writes store
#   write/cover-3.6m.jpg    the ~3.6 MB JPEG that the large-file writes store
#   large/<format>/         one large file per format, tagged like the corpora
#                           (~100 KB cover): WAV 60 MB, MP3 30 MB, FLAC ~60 MB, M4A ~30 MB
#
#   bench/write/make_corpus.sh [N=300]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
corpus="$here/../corpus"
count="${1:-300}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

ffmpeg_quiet() { ffmpeg -hide_banner -loglevel error -y "$@"; }

for format in mp3 flac ogg opus m4a; do
  if [ ! -d "$corpus/$format" ]; then
    "$here/../read/make_corpus.sh" "$count"
    break
  fi
done

# The corpora's own cover, taken back out of the first MP3.
/usr/bin/python3 -c '
import sys
from mutagen.id3 import ID3
open(sys.argv[2], "wb").write(ID3(sys.argv[1]).getall("APIC")[0].data)
' "$corpus/mp3/0000.mp3" "$work/cover.jpg"

if [ ! -d "$corpus/wav" ]; then
  mkdir -p "$corpus/wav"
  ffmpeg_quiet -f lavfi -i "sine=frequency=440:duration=3:sample_rate=44100" -ac 2 \
    -c:a pcm_s16le -map_metadata -1 -bitexact "$work/base.wav"
  for ((i = 0; i < count; i++)); do
    cp "$work/base.wav" "$corpus/wav/$(printf '%04d' "$i").wav"
  done
  /usr/bin/python3 "$here/tag_wav.py" "$work/cover.jpg" "$corpus/wav"
  echo "wav: $count files, $(du -sh "$corpus/wav" | cut -f1)"
fi

# Noise does not compress: the size of the JPEG follows its area (320x320 is ~100 KB).
mkdir -p "$corpus/write"
noise() { echo "nullsrc=s=$1x$1,geq=random(1)*255:random(2)*255:random(3)*255"; }
ffmpeg_quiet -f lavfi -i "$(noise 364)" -frames:v 1 -q:v 3 "$corpus/write/cover-130k.jpg"
ffmpeg_quiet -f lavfi -i "$(noise 1920)" -frames:v 1 -q:v 3 "$corpus/write/cover-3.6m.jpg"

if [ ! -d "$corpus/large" ]; then
  # Noise, so that FLAC cannot shrink it; the lossy sizes follow the bit rate.
  ffmpeg_quiet -f lavfi -i "anoisesrc=color=pink:amplitude=0.3:duration=1100:sample_rate=44100:seed=7" \
    -ac 2 -c:a pcm_s16le "$work/noise.wav"
  for format in wav mp3 flac m4a; do mkdir -p "$corpus/large/$format"; done
  ffmpeg_quiet -i "$work/noise.wav" -t 340 -c:a pcm_s16le -map_metadata -1 -bitexact \
    "$corpus/large/wav/large.wav"
  ffmpeg_quiet -i "$work/noise.wav" -t 750 -c:a libmp3lame -b:a 320k -map_metadata -1 \
    -id3v2_version 0 -write_xing 1 "$corpus/large/mp3/large.mp3"
  ffmpeg_quiet -i "$work/noise.wav" -t 920 -c:a flac -map_metadata -1 "$corpus/large/flac/large.flac"
  ffmpeg_quiet -i "$work/noise.wav" -t 1100 -c:a aac -b:a 256k -map_metadata -1 \
    -movflags +faststart "$corpus/large/m4a/large.m4a"
  /usr/bin/python3 "$here/tag_wav.py" "$work/cover.jpg" "$corpus/large/wav"
  for format in mp3 flac m4a; do
    /usr/bin/python3 "$here/../read/tag_corpus.py" "$format" "$work/cover.jpg" "$corpus/large/$format"
  done
  ls -l "$corpus"/large/*/
fi
ls -l "$corpus/write"
