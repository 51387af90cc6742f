#!/usr/bin/env bash
# Builds everything and runs every test: the native suite, the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for
# a bounded time, the 32-bit Windows build under Wine, the installed tree with
# the Debian package, and the web page in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="$(nproc)"

# step NAME COMMAND...: runs the command and says how long it took.
step() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "test.sh: $name passed in $((SECONDS - start)) s"
}

native() {
  cmake --preset default >/dev/null
  cmake --build --preset default -j"$jobs"
  ctest --preset default -j"$jobs"
}

step "native suite" native
step "sanitizer suite" scripts/test-sanitizers.sh
step "fuzz targets" scripts/fuzz.sh 60
step "Windows build under Wine" scripts/test-windows.sh build/bin
step "installed tree and Debian package" scripts/test-package.sh build
step "web page" scripts/test-web.sh build/bin
echo "test.sh: everything passed in $SECONDS s"
