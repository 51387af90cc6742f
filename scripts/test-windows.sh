#!/usr/bin/env bash
# Builds the 32-bit Windows deliverables (build-win32/bin/voxkilnwin.exe and
# voxkiln.dll) and runs their end-to-end tests under Wine against the native
# build. No display is needed.
#
# Usage: scripts/test-windows.sh [NATIVE_BIN]
#   NATIVE_BIN: a folder holding an already built native voxkilnwin and
#   libvoxkiln.so (such as build/bin). Without it the native program is built
#   in build-windows-native.
# VOXKILN_WERROR=ON: warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# wine32 is an i386 package: the architecture must be known before the
# package lists are read.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
scripts/setup.sh g++-mingw-w64-i686 wine wine32:i386

jobs="$(nproc)"
native_bin="${1:-}"
if [ -z "$native_bin" ]; then
  cmake -S . -B build-windows-native -DVOXKILN_BUILD_TESTS=OFF -DVOXKILN_BUILD_BENCHMARKS=OFF -DVOXKILN_WERROR="${VOXKILN_WERROR:-OFF}" >/dev/null
  cmake --build build-windows-native -j"$jobs" --target voxkilnwin voxkiln
  native_bin=build-windows-native/bin
fi

cmake --preset win32 -DVOXKILN_WERROR="${VOXKILN_WERROR:-OFF}" >/dev/null
cmake --build --preset win32 -j"$jobs"

cmake -S tests/windows -B build-win32/tests \
  -DVOXKILN_NATIVE_BIN="$native_bin" -DVOXKILN_WIN32_BIN=build-win32/bin -DVOXKILN_WERROR="${VOXKILN_WERROR:-OFF}" >/dev/null
cmake --build build-win32/tests -j"$jobs"
ctest --test-dir build-win32/tests --output-on-failure -j"$jobs"
