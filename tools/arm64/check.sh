#!/usr/bin/env bash
# The arm64 job: the engine, its tests and the add-on cross-built for aarch64
# Linux (cmake/aarch64-linux-gnu.cmake), the engine tests run under
# qemu-aarch64-static, and the add-on checked against the Android host: the
# libnode.so that apps embed, from the npm package nodejs-mobile-react-native
# (Node.js 18.20.4), fetched into build-android-host/ as a test input.
#
# Needs (Debian, with dpkg --add-architecture arm64): g++-aarch64-linux-gnu
# qemu-user-static zlib1g-dev:arm64 libgtest-dev:arm64, and npm.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
jobs="${TAGSMITH_JOBS:-$(nproc)}"
host_package=nodejs-mobile-react-native@18.20.4
host="$root/build-android-host"
libnode="$host/package/android/libnode/bin/arm64-v8a/libnode.so"
node_version_h="$host/package/android/libnode/include/node/node_version.h"

step() { printf '\n== %s\n' "$*"; }

step "the Android host: $host_package"
if [ ! -f "$libnode" ] || [ ! -f "$node_version_h" ]; then
  rm -rf "$host"
  mkdir -p "$host"
  tarball="$(cd "$host" && npm pack --silent "$host_package")"
  tar -xzf "$host/$tarball" -C "$host" package/android/libnode/bin/arm64-v8a/libnode.so \
    package/android/libnode/include/node/node_version.h
  rm -f "$host/$tarball"
fi
readelf --file-header "$libnode" | grep -q 'Machine:.*AArch64'
echo "libnode.so: $(sha256sum "$libnode" | cut -c1-16)..., $(grep -m1 '^#define NAPI_VERSION' "$node_version_h")"

step "cross-build for aarch64 Linux"
cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTAGSMITH_TESTS=ON -DTAGSMITH_WERROR=ON
cmake --build build-arm64 --parallel "$jobs"

step "the engine tests under qemu-aarch64-static"
readelf --file-header build-arm64/tests/engine/test_core | grep -q 'Machine:.*AArch64'
ctest --test-dir build-arm64 --output-on-failure --parallel "$jobs"

step "the arm64 add-on against the Android host's libnode.so"
node tools/check_symbols.js host build-arm64/tagsmith.node "$libnode" "$node_version_h" \
  build-arm64/compile_commands.json

step "the Android branch of the build, with a stand-in for the NDK"
cmake -S . -B build-android-standin \
  -DCMAKE_TOOLCHAIN_FILE=tools/arm64/android_standin.toolchain.cmake -DANDROID_ABI=arm64-v8a \
  -DCMAKE_BUILD_TYPE=Release -DTAGSMITH_WERROR=ON -DTAGSMITH_ANDROID_LIBNODE="$libnode"
cmake --build build-android-standin --target tagsmith --parallel "$jobs"
needed="$(readelf --dynamic build-android-standin/tagsmith.node | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
echo "NEEDED: $(echo $needed)"
# libnode.so is needed, and the system zlib comes before it (libnode.so
# exports a zlib of its own).
order="$(grep -n -E '^(libnode\.so|libz\.so.*)$' <<<"$needed" | cut -d: -f2 | tr '\n' ' ')"
if [[ "$order" != libz.so*' libnode.so ' ]]; then
  echo "the Android add-on must need the system zlib and then libnode.so, not: $order" >&2
  exit 1
fi
if readelf --dynamic build-android-standin/tagsmith.node | grep -q -E '\((RPATH|RUNPATH)\)'; then
  echo "the Android add-on must carry no run path" >&2
  exit 1
fi
node tools/check_symbols.js host build-android-standin/tagsmith.node "$libnode" "$node_version_h" \
  build-android-standin/compile_commands.json
echo "arm64: every check passed"
