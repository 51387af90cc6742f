#!/usr/bin/env bash
# Builds libsoxr for the page's WebAssembly module: the source of the
# Debian package the native build links (libsoxr, the version below), fetched
# with apt-get source from the system's own Debian archives
# (scripts/lib/debian-source.sh), compiled
# with Emscripten into a static library and installed under PREFIX.
# Usage: scripts/build-web-soxr.sh PREFIX   (run by scripts/build-web.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$1
version=0.1.3-4
patch_level=1
[ -f "$prefix/lib/libsoxr.a" ] && [ "$(cat "$prefix/version" 2>/dev/null)" = "$version.$patch_level" ] && exit 0

work=build-web/soxr
rm -rf "$work"
. scripts/lib/debian-source.sh
debian_source_setup "$work"
debian_source_fetch "$work" "libsoxr=$version"
tar -xf "$work"/src/libsoxr_*.orig.tar.xz -C "$work/src"
source_dir=$(find "$work/src" -maxdepth 1 -type d -name 'soxr-*' | head -n 1)

# The FFT tables call their entries through pointers of other arities
# (a setup that takes no length, a reorder step that does nothing);
# WebAssembly checks the type of every indirect call, so those entries get
# the parameters they are called with.
for fft in "$source_dir/src/fft4g32.c" "$source_dir/src/fft4g64.c"; do
  sed -i \
    -e 's/static void \* null(void) {return 0;}/static void * null(int length) {(void)length; return 0;}/' \
    -e 's/static void nothing(void) {}/static void nothing(void * setup) {(void)setup;}\nstatic void no_reorder(int length, void * setup, void * H, void * scratch) {(void)length; (void)setup; (void)H; (void)scratch;}/' \
    -e 's/(int length, void \* setup, double \* H) {/(int length, void * setup, double * H, void * scratch) {(void)scratch; /' \
    -e '/(fn_t)multiplier,/{n;s/(fn_t)nothing,/(fn_t)no_reorder,/}' "$fft"
done

# One thread, no SIMD engines (their code is x86 and ARM intrinsics), no
# libsamplerate-like interface, no tests.
emcmake cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PWD/$prefix" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF -DWITH_CR32S=OFF \
  -DWITH_CR64S=OFF -DCMAKE_C_FLAGS="-msimd128" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" -j"${VOXKILN_JOBS:-$(nproc)}" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
cmake --install "$work/build" >/dev/null
cp "$source_dir/LICENCE" "$source_dir/COPYING.LGPL" "$prefix/"
echo "$version.$patch_level" >"$prefix/version"
