#!/usr/bin/env bash
# Builds the Windows deliverables and runs their end-to-end tests under Wine
# against the native build (no display is needed):
#  - 32-bit: the compatible pair, build-win32/bin/voxkilnwin.exe and voxkiln.dll;
#  - 64-bit: the everyday tool, build-win64/bin/voxkiln.exe with
#    libvoxkiln-codec.dll and the report's fonts, against the static
#    dependency prefix of scripts/build-windows-deps.sh (built once, then
#    reused from its cache), and the zip for users,
#    build-win64/voxkiln-VERSION-windows-x86_64.zip.
#
# Usage: scripts/test-windows.sh [NATIVE_BIN]
#   NATIVE_BIN: a folder holding an already built native voxkilnwin,
#   libvoxkiln.so and voxkiln (such as build/bin). Without it the native
#   programs are built in build-windows-native.
# VOXKILN_WERROR=ON: warnings are errors. VOXKILN_WINDOWS_DEPS: the
# prefix's cache folder (scripts/build-windows-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# wine32 is an i386 package: the architecture must be known before the
# package lists are read.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
scripts/setup.sh g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64 fonts-dejavu-core zip \
  libsndfile1-dev libgtest-dev
werror="${VOXKILN_WERROR:-OFF}"

jobs="${VOXKILN_JOBS:-$(nproc)}"
native_bin="${1:-}"
if [ -z "$native_bin" ]; then
  cmake -S . -B build-windows-native -DVOXKILN_BUILD_TESTS=OFF -DVOXKILN_BUILD_BENCHMARKS=OFF -DVOXKILN_WERROR="$werror" >/dev/null
  cmake --build build-windows-native -j"$jobs" --target voxkilnwin voxkiln voxkiln_program
  native_bin=build-windows-native/bin
fi

cmake --preset win32 -DVOXKILN_WERROR="$werror" >/dev/null
cmake --build --preset win32 -j"$jobs"

# The prefix is printed on the script's last line.
prefix="$(VOXKILN_JOBS="$jobs" scripts/build-windows-deps.sh x86_64 | tail -n 1)"
VOXKILN_WINDOWS_PREFIX="$prefix" cmake --preset win64 -DVOXKILN_WINDOWS_PREFIX="$prefix" -DVOXKILN_WERROR="$werror" >/dev/null
cmake --build --preset win64 -j"$jobs"

cmake -S tests/windows -B build-windows-tests \
  -DVOXKILN_NATIVE_BIN="$native_bin" -DVOXKILN_WIN32_BIN=build-win32/bin -DVOXKILN_WIN64_BIN=build-win64/bin \
  -DVOXKILN_WERROR="$werror" >/dev/null
cmake --build build-windows-tests -j"$jobs"
ctest --test-dir build-windows-tests --output-on-failure -j"$jobs"

# The zip for users: the program, the library with its header and import
# library, the fonts, a short README, and every licence.
version="$(sed -n 's/^project(voxkiln VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
name="voxkiln-$version-windows-x86_64"
stage="build-win64/$name"
rm -rf "$stage" "$stage.zip"
mkdir -p "$stage/include" "$stage/lib" "$stage/licences/fonts-dejavu-core" "$stage/licences/mingw-w64"
cp build-win64/bin/voxkiln.exe build-win64/bin/libvoxkiln-codec.dll build-win64/bin/DejaVuSans.ttf \
  build-win64/bin/DejaVuSans-Bold.ttf "$stage/"
cp engine/codec_api/include/voxkiln_codec.h "$stage/include/"
cp build-win64/engine/codec_api/libvoxkiln-codec.dll.a "$stage/lib/"
cp cmake/windows/README.txt LICENSE THIRD-PARTY-NOTICES "$stage/"
cp -r "$prefix/licences/." "$stage/licences/"
cp /usr/share/doc/fonts-dejavu-core/copyright "$stage/licences/fonts-dejavu-core/"
# The compiler's runtime, linked into both files.
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licences/mingw-w64/copyright-mingw-w64"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/mingw-w64/copyright-gcc"
(cd build-win64 && zip -qr -X "$name.zip" "$name")
echo "test-windows: build-win64/$name.zip"
