#!/usr/bin/env bash
# Builds everything and runs every test: the native suite, the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for
# a bounded time, the 32-bit Windows build under Wine, the installed tree with
# the Debian package, and the web page in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="$(nproc)"

cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs"
ctest --preset default -j"$jobs"

scripts/test-sanitizers.sh
scripts/fuzz.sh 60
scripts/test-windows.sh build/bin
scripts/test-package.sh build
scripts/test-web.sh build/bin
