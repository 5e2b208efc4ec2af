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
"$here/fixtures/other_formats.sh" "$out"
"$here/fixtures/real_taggers.sh" "$out"
"$here/fixtures/mp4_write.sh" "$out"
# --- Damaged input: files from the encoders with one structure damaged -------
"$here/fixtures/damaged_input.sh" "$out"
