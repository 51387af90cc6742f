#!/usr/bin/env bash
# Tests the installed tree of a native build: installs it into a temporary
# prefix, checks what lands there, and builds a program of someone else's
# against it twice, with pkg-config and with find_package(voxkiln CONFIG)
# (tests/package/), then runs what was built and the installed programs.
# Then makes the Debian package (cpack -G DEB), checks its contents and
# dependencies, unpacks it into a throwaway root and runs and builds from
# there, runs lintian on it (no error and no warning; the overrides say why
# the archive's rules for split library packages do not apply), and has apt
# resolve its dependencies (simulated: nothing is installed on this machine).
# Usage: scripts/test-package.sh [build-folder]   (default build, made by
# the default preset; it must be built already)
set -euo pipefail
cd "$(dirname "$0")/.."
# cpack's Debian generator needs dpkg-shlibdeps (dpkg-dev) and file; the
# package is checked with lintian.
scripts/setup.sh dpkg-dev file lintian
build="${1:-build}"
[ -f "$build/CMakeCache.txt" ] || { echo "test-package: no build in $build (cmake --preset default && cmake --build build)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "test-package: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# The installed tree.
libdir="$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")"
libdir="${libdir:-lib}"
for file in bin/voxkiln bin/voxkilnwin \
            "$libdir/libvoxkiln.so" "$libdir/libvoxkiln-codec.so" "$libdir/libvoxkiln-codec.so.0" \
            include/voxkiln.h include/voxkiln_codec.h \
            "$libdir/pkgconfig/voxkiln.pc" "$libdir/pkgconfig/voxkiln-codec.pc" \
            "$libdir/cmake/voxkiln/voxkilnConfig.cmake" "$libdir/cmake/voxkiln/voxkilnConfigVersion.cmake" \
            share/man/man1/voxkiln.1 share/man/man1/voxkilnwin.1; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
[ "$(readlink "$prefix/$libdir/libvoxkiln-codec.so")" = libvoxkiln-codec.so.0 ] || fail "libvoxkiln-codec.so is no link to the SONAME"

for page in voxkiln voxkilnwin; do
  groff -man -Tutf8 -P-cbou "$prefix/share/man/man1/$page.1" 2>/dev/null | grep -q "^NAME" || fail "man $page does not render"
done

# The installed programs find their libraries through their run path.
"$prefix/bin/voxkiln" --version >/dev/null || fail "the installed voxkiln does not run"
"$prefix/bin/voxkilnwin" examples/voice.wav "$work/voice.pcm" 15625 256 || fail "the installed voxkilnwin does not convert"
[ -s "$work/voice.pcm" ] || fail "the installed voxkilnwin wrote nothing"

# pkg-config: the example, and a program that uses both libraries.
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
[ "$(pkg-config --modversion voxkiln-codec)" = "$(pkg-config --modversion voxkiln)" ] || fail "the .pc files disagree on the version"
cc -std=c99 -pedantic-errors -Wall -Wextra -Werror -o "$work/encode_sine_pc" examples/encode_sine.c \
  $(pkg-config --cflags --libs voxkiln-codec) -lm
cc -std=c99 -pedantic-errors -Wall -Wextra -Werror -o "$work/both_pc" tests/package/both_libraries.c \
  $(pkg-config --cflags --libs voxkiln voxkiln-codec) -lm
LD_LIBRARY_PATH="$prefix/$libdir" "$work/encode_sine_pc" "$work/sine_pc.pcm" | grep -q "wrote 781[23] bytes" \
  || fail "the example built with pkg-config does not run"
LD_LIBRARY_PATH="$prefix/$libdir" "$work/both_pc" >/dev/null || fail "the libraries built with pkg-config disagree"
# README's way without LD_LIBRARY_PATH: a run path from pkg-config's libdir.
cc -std=c99 -o "$work/encode_sine_rpath" examples/encode_sine.c $(pkg-config --cflags --libs voxkiln-codec) -lm \
  -Wl,-rpath,"$(pkg-config --variable=libdir voxkiln-codec)"
"$work/encode_sine_rpath" "$work/sine_rpath.pcm" | grep -q "wrote 781[23] bytes" \
  || fail "the example linked with a run path from pkg-config does not run"
"$prefix/bin/voxkiln" info "$work/sine_rpath.pcm" | grep -q "MSM6258 ADPCM, 781[23] bytes" \
  || fail "voxkiln info does not read the example's sine.pcm"

# find_package(voxkiln CONFIG), from a fresh CMake project.
cmake -S tests/package -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null || fail "find_package(voxkiln CONFIG) failed"
cmake --build "$work/consumer" >/dev/null || fail "the find_package build failed"
"$work/consumer/encode_sine" "$work/sine_cmake.pcm" | grep -q "wrote 781[23] bytes" \
  || fail "the example built with find_package does not run"
"$work/consumer/both_libraries" >/dev/null || fail "the libraries built with find_package disagree"
cmp -s "$work/sine_pc.pcm" "$work/sine_cmake.pcm" || fail "the two builds of the example wrote different bytes"

# The Debian package.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$work"/deb/voxkiln_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no voxkiln_*.deb"
deb="${debs[0]}"
contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for file in ./usr/bin/voxkiln ./usr/bin/voxkilnwin ./usr/lib/libvoxkiln.so ./usr/lib/libvoxkiln-codec.so.0 \
            ./usr/lib/libvoxkiln-codec.so ./usr/include/voxkiln.h ./usr/include/voxkiln_codec.h \
            ./usr/lib/pkgconfig/voxkiln.pc ./usr/lib/pkgconfig/voxkiln-codec.pc \
            ./usr/lib/cmake/voxkiln/voxkilnConfig.cmake ./usr/share/man/man1/voxkiln.1.gz \
            ./usr/share/man/man1/voxkilnwin.1.gz ./usr/share/doc/voxkiln/LICENSE \
            ./usr/share/doc/voxkiln/copyright ./usr/share/doc/voxkiln/changelog.gz \
            ./usr/share/lintian/overrides/voxkiln; do
  grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done
if grep -E 'test|gtest|gmock|bench|/build' <<<"$contents"; then fail "the package holds files of the build or the tests"; fi
depends="$(dpkg-deb -f "$deb" Depends)"
names="$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")"
for package in libc6 libstdc++6 libsndfile1 libsoxr0 libcairo2; do
  grep -qxF "$package" <<<"$names" || fail "the package does not depend on $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$(pkg-config --modversion voxkiln-codec)" ] || fail "the package's version is not the libraries'"

lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 \
  || { cat "$work/lintian.log" >&2; fail "lintian finds errors or warnings in the package"; }

root="$work/root"
dpkg-deb -x "$deb" "$root"
for page in voxkiln voxkilnwin; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -Tutf8 -P-cbou 2>/dev/null | grep -q "^NAME" \
    || fail "the packaged man $page does not render"
done
"$root/usr/bin/voxkiln" --version >/dev/null || fail "voxkiln does not run from the unpacked package"
"$root/usr/bin/voxkilnwin" examples/voice.wav "$work/voice_deb.pcm" 15625 256 \
  || fail "voxkilnwin does not convert from the unpacked package"
cmp -s "$work/voice.pcm" "$work/voice_deb.pcm" || fail "the packaged voxkilnwin writes other bytes"
PKG_CONFIG_PATH="$root/usr/lib/pkgconfig" cc -std=c99 -Wall -Wextra -Werror -o "$work/both_deb" \
  tests/package/both_libraries.c $(PKG_CONFIG_PATH="$root/usr/lib/pkgconfig" pkg-config --cflags --libs voxkiln voxkiln-codec) -lm
LD_LIBRARY_PATH="$root/usr/lib" "$work/both_deb" >/dev/null || fail "a program built against the unpacked package fails"

if command -v apt-get >/dev/null; then
  apt-get install --simulate "$deb" >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log" >&2; fail "apt cannot resolve the package's dependencies"; }
  grep -q "^Inst voxkiln " "$work/apt.log" || { cat "$work/apt.log" >&2; fail "apt would not install the package"; }
fi

echo "test-package: installed tree, pkg-config and find_package builds, Debian package ($(basename "$deb")) passed"
