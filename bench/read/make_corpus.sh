#!/usr/bin/env bash
# Builds the benchmark corpora under bench/corpus/: N files each of MP3, WAV,
# FLAC, Ogg Vorbis, Opus and M4A, 3 s of audio, tagged by mutagen with the
# usual fields and a ~100 KB JPEG front cover (bench/corpus/<type>/), and the
# same files with the same fields and no picture (bench/corpus/<type>-plain/).
#
#   bench/read/make_corpus.sh [N=300]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
corpus="$here/../corpus"
count="${1:-300}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

ffmpeg_quiet() { ffmpeg -hide_banner -loglevel error -y "$@"; }

# One source of audio and one cover; every file gets its own tags.
ffmpeg_quiet -f lavfi -i "sine=frequency=440:duration=3:sample_rate=44100" -ac 2 "$work/source.wav"
# Noise does not compress: at this size and quality the JPEG is about 100 KB.
ffmpeg_quiet -f lavfi -i "nullsrc=s=320x320,geq=random(1)*255:random(2)*255:random(3)*255" \
  -frames:v 1 -q:v 3 "$work/cover.jpg"

for format in mp3 wav flac ogg opus m4a; do
  case "$format" in
    wav) cp "$work/source.wav" "$work/base.wav" ;;
    mp3) ffmpeg_quiet -i "$work/source.wav" -c:a libmp3lame -b:a 128k -map_metadata -1 \
           -id3v2_version 0 -write_xing 1 "$work/base.mp3" ;;
    flac) ffmpeg_quiet -i "$work/source.wav" -c:a flac -map_metadata -1 "$work/base.flac" ;;
    ogg) ffmpeg_quiet -i "$work/source.wav" -c:a libvorbis -q:a 3 -map_metadata -1 "$work/base.ogg" ;;
    opus) ffmpeg_quiet -i "$work/source.wav" -c:a libopus -b:a 96k -map_metadata -1 "$work/base.opus" ;;
    m4a) ffmpeg_quiet -i "$work/source.wav" -c:a aac -b:a 128k -map_metadata -1 \
           -movflags +faststart "$work/base.m4a" ;;
  esac
  for variant in "$format" "$format-plain"; do
    rm -rf "${corpus:?}/$variant"
    mkdir -p "$corpus/$variant"
    for ((i = 0; i < count; i++)); do
      cp "$work/base.$format" "$corpus/$variant/$(printf '%04d' "$i").$format"
    done
    cover="$work/cover.jpg"
    [[ "$variant" == *-plain ]] && cover=none
    /usr/bin/python3 "$here/tag_corpus.py" "$format" "$cover" "$corpus/$variant"
    echo "$variant: $count files, $(du -sh "$corpus/$variant" | cut -f1)"
  done
done
