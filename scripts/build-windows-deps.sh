#!/usr/bin/env bash
# Builds the static libraries voxkiln needs on Windows (the sound file codecs
# and libsndfile, libsoxr, kissfft, and cairo with its image surface, PNG and
# FreeType) with MinGW-w64, from Debian's source packages at the versions of
# the native -dev packages, so that both builds run the same code and write
# the same bytes.
#
# Usage: scripts/build-windows-deps.sh [x86_64|i686]
# Prints the prefix it made (or found already made) on its last line.
# VOXKILN_WINDOWS_DEPS: the folder the prefixes are kept in (default
# ~/.cache/voxkiln/windows-deps). A prefix is reused while the versions and
# this script are unchanged.
#
# Every package is installed into a staging folder first and refused if it
# put anything outside the prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-x86_64}
case "$arch" in
  x86_64 | i686) ;;
  *) echo "build-windows-deps: the architecture is x86_64 or i686, not '$arch'" >&2; exit 2 ;;
esac
host=$arch-w64-mingw32
jobs=${VOXKILN_JOBS:-$(nproc)}

scripts/setup.sh "g++-mingw-w64-${arch//_/-}" autoconf automake libtool meson ninja-build dpkg-dev \
  libsndfile1-dev libsoxr-dev libkissfft-dev libcairo2-dev libmp3lame0 libcli11-dev

# The source package and version of the package the native build links.
source_of() { dpkg-query -W -f='${source:Package}=${source:Version}\n' "$1" | head -n 1; }
packages=(
  "$(source_of zlib1g-dev)" "$(source_of libogg-dev)" "$(source_of libvorbis-dev)" "$(source_of libflac-dev)"
  "$(source_of libopus-dev)" "$(source_of libmpg123-dev)" "$(source_of libmp3lame0)"
  "$(source_of libsndfile1-dev)" "$(source_of libsoxr-dev)" "$(source_of libkissfft-dev)"
  "$(source_of libpng-dev)" "$(source_of libfreetype-dev)" "$(source_of libpixman-1-dev)" "$(source_of libcairo2-dev)"
)
stamp="$(printf '%s\n' "${packages[@]}" "$(source_of libcli11-dev)" | sha256sum | cut -c1-12)-$(sha256sum "$0" | cut -c1-12)"
cache=${VOXKILN_WINDOWS_DEPS:-$HOME/.cache/voxkiln/windows-deps}
prefix=$cache/$arch-$stamp
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache/work-$arch
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/lib/pkgconfig" "$prefix/include"
. scripts/lib/debian-source.sh
debian_source_setup "$work" >/dev/null

cc=$host-gcc-posix
cxx=$host-g++-posix
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
# Static libraries only, and no fortify or stack-protector calls that the
# static runtime does not resolve.
export CFLAGS="-O2 -U_FORTIFY_SOURCE -fno-stack-protector" CXXFLAGS="-O2 -U_FORTIFY_SOURCE -fno-stack-protector"
unset CPPFLAGS LDFLAGS

cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR $arch)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_CXX_COMPILER $cxx)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
EOF
cat >"$work/cross.ini" <<EOF
[binaries]
c = '$cc'
cpp = '$cxx'
ar = '$host-ar'
strip = '$host-strip'
windres = '$host-windres'
pkg-config = 'pkg-config'
[host_machine]
system = 'windows'
cpu_family = '$arch'
cpu = '$arch'
endian = 'little'
EOF

# unpack PACKAGE=VERSION: the Debian source tree, its patches applied (or,
# with `orig` as a second word, the upstream tarball alone); prints its folder.
unpack() {
  local package=$1 name=${1%%=*} version=${1#*=}
  version=${version#*:}
  debian_source_fetch "$work" "$package" >/dev/null
  local dir=$work/tree/$name
  rm -rf "$dir"
  mkdir -p "$work/tree"
  if [ "${2:-}" = orig ]; then
    mkdir -p "$dir"
    tar -xf "$work/src/${name}_${version%-*}".orig.tar.* -C "$dir" --strip-components=1
  else
    dpkg-source --no-check -x "$work/src/${name}_${version}.dsc" "$dir" >/dev/null 2>&1
  fi
  echo "$dir"
}

# install_staged NAME COMMAND...: runs an install command with DESTDIR set to
# a staging folder, refuses anything it put outside the prefix, then moves
# the rest into the prefix.
install_staged() {
  local name=$1 stage=$work/stage
  shift
  rm -rf "$stage"
  DESTDIR=$stage "$@" >>"$work/$name.log" 2>&1
  local stray
  stray=$(cd "$stage" && find . -mindepth 1 \( -type f -o -type l \) | grep -v "^\.$prefix/" || true)
  if [ -n "$stray" ]; then
    echo "build-windows-deps: $name installs outside its prefix:" >&2
    echo "$stray" | head -n 10 >&2
    exit 1
  fi
  cp -a "$stage$prefix/." "$prefix/"
}

# build NAME COMMAND...: runs a build step, its output in a log shown on failure.
build() {
  local name=$1
  shift
  "$@" >>"$work/$name.log" 2>&1 || { tail -n 40 "$work/$name.log" >&2; echo "build-windows-deps: $name failed" >&2; exit 1; }
}

autotools() {
  local name=$1 dir=$2
  shift 2
  build "$name" sh -c "cd '$dir' && CC=$cc CXX=$cxx ./configure --host=$host --prefix='$prefix' --disable-shared --enable-static $* && make -j$jobs"
  install_staged "$name" make -C "$dir" install
}

cmake_package() {
  local name=$1 dir=$2
  shift 2
  build "$name" cmake -S "$dir" -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_INCLUDEDIR=include -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_PREFIX_PATH="$prefix" "$@"
  build "$name" cmake --build "$dir/build" -j"$jobs"
  install_staged "$name" cmake --install "$dir/build"
}

start=$SECONDS
for package in "${packages[@]}"; do
  name=${package%%=*}
  echo "build-windows-deps: $package" >&2
  case "$name" in
    zlib)
      dir=$(unpack "$package")
      build zlib sh -c "cd '$dir' && CC=$cc AR=$host-ar RANLIB=$host-ranlib CHOST=$host ./configure --static --prefix='$prefix' && make -j$jobs libz.a"
      install_staged zlib make -C "$dir" install
      ;;
    libogg) autotools ogg "$(unpack "$package")" ;;
    libvorbis) autotools vorbis "$(unpack "$package")" --disable-docs --disable-examples ;;
    flac)
      autotools flac "$(unpack "$package")" --disable-programs --disable-examples --disable-doxygen-docs --disable-xmms-plugin \
        --disable-cpplibs --disable-stack-smash-protection --disable-fortify-source --disable-ogg-tests
      ;;
    # opus's CMake build does not configure from its release tarball; its
    # autotools build does.
    opus) autotools opus "$(unpack "$package")" --disable-doc --disable-extra-programs ;;
    mpg123) autotools mpg123 "$(unpack "$package")" --disable-components --enable-libmpg123 ;;
    lame) autotools lame "$(unpack "$package")" --disable-frontend --disable-decoder ;;
    libsndfile)
      cmake_package sndfile "$(unpack "$package")" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
        -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON -DINSTALL_MANPAGES=OFF -DCMAKE_C_FLAGS="$CFLAGS -DFLAC__NO_DLL"
      ;;
    libsoxr)
      cmake_package soxr "$(unpack "$package")" -DBUILD_TESTS=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF
      # libsoxr writes no .pc file on Windows.
      cat >"$prefix/lib/pkgconfig/soxr.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: soxr
Description: High quality, one-dimensional sample-rate conversion library
Version: ${package#*=}
Libs: -L\${libdir} -lsoxr
Cflags: -I\${includedir}
EOF
      ;;
    kissfft)
      cmake_package kissfft "$(unpack "$package")" -DKISSFFT_STATIC=ON -DKISSFFT_TEST=OFF -DKISSFFT_TOOLS=OFF -DKISSFFT_DATATYPE=float
      ;;
    libpng1.6) cmake_package png "$(unpack "$package")" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF ;;
    freetype)
      cmake_package freetype "$(unpack "$package")" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
        -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON
      ;;
    pixman)
      dir=$(unpack "$package")
      build pixman meson setup "$dir/build" "$dir" --cross-file "$work/cross.ini" --prefix="$prefix" --libdir=lib \
        --default-library=static --buildtype=release -Dtests=disabled -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled
      build pixman ninja -C "$dir/build" -j"$jobs"
      install_staged pixman meson install -C "$dir/build" --no-rebuild
      ;;
    cairo)
      # The upstream tarball: Debian's patches touch the build files, which
      # would then want the autotools version cairo was made with. Only the
      # image surface with PNG and FreeType; the UTF-16 file name helper that
      # its Windows file opening calls is otherwise left out.
      dir=$(unpack "$package" orig)
      CFLAGS="$CFLAGS -DCAIRO_HAS_UTF8_TO_UTF16=1 -DCAIRO_WIN32_STATIC_BUILD" \
        build cairo sh -c "cd '$dir' && CC=$cc ./configure --host=$host --prefix='$prefix' --disable-shared --enable-static \
          --enable-ft --enable-png --disable-fc --disable-xlib --disable-xcb --disable-win32 --disable-win32-font --disable-svg \
          --disable-pdf --disable-ps --disable-script --disable-interpreter --disable-trace --disable-gobject \
          --disable-full-testing --disable-gtk-doc && make -j$jobs -C src"
      install_staged cairo make -C "$dir/src" install
      ;;
    *) echo "build-windows-deps: no recipe for $package" >&2; exit 1 ;;
  esac
  # The licences travel with the program.
  mkdir -p "$prefix/licences/$name"
  for licence in "$work/tree/$name"/{COPYING*,LICENSE*,LICENCE*,LICENSES/*,debian/copyright}; do
    [ -f "$licence" ] && cp "$licence" "$prefix/licences/$name/"
  done
done
# CLI11 is headers only: the native package's, at its version.
cp -a /usr/include/CLI "$prefix/include/"
mkdir -p "$prefix/licences/cli11"
cp /usr/share/doc/libcli11-dev/copyright "$prefix/licences/cli11/"
printf '%s\n' "${packages[@]}" "$(source_of libcli11-dev)" >"$prefix/versions"
touch "$prefix/.complete"
rm -rf "$work"
echo "build-windows-deps: $arch prefix built in $((SECONDS - start)) s" >&2
echo "$prefix"
