#!/usr/bin/env bash
# Regenerates samples/sample.mp3, the tagged file that ships in the package
# for the README's first command: one second of a 440 Hz sine encoded by LAME
# (through ffmpeg, bit-exact), tagged by eyeD3 with every field tagsmith reads
# and a 32x32 JPEG front cover drawn by ffmpeg. Needs ffmpeg and eyeD3
# (Debian: ffmpeg eyed3); every step is deterministic, so a re-run gives the
# same bytes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/samples/sample.mp3"
export LC_ALL=C.UTF-8

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
bitexact=(-fflags +bitexact -flags +bitexact -map_metadata -1)

ff -f lavfi -i "testsrc2=size=32x32:rate=1" -frames:v 1 -pix_fmt yuvj420p -q:v 4 \
  "${bitexact[@]}" "$work/cover.jpg"
ff -f lavfi -i "sine=frequency=440:duration=1:sample_rate=22050" -ac 1 -c:a libmp3lame \
  -b:a 32k "${bitexact[@]}" -id3v2_version 0 -write_id3v1 0 "$work/sample.mp3"

eyeD3 --no-color --quiet \
  -t "A440" -a "Tuning Fork" -A "tagsmith samples" -b "tagsmith" \
  --recording-date 2026 -G "Ambient" -n 1 -N 1 -d 1 -D 1 \
  -c "One second of a 440 Hz sine, tagged by eyeD3" \
  --user-text-frame "ARTISTS:Tuning Fork, Sine Wave" \
  --add-image "$work/cover.jpg:FRONT_COVER:Front cover" "$work/sample.mp3" >/dev/null

mkdir -p "$(dirname "$out")"
cp "$work/sample.mp3" "$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
