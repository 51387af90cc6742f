#!/usr/bin/env bash
# Builds everything and runs every test: the native suite, the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for
# a bounded time, the 32-bit Windows build under Wine, the installed tree with
# the Debian package, the web page in headless Chromium, and a table of files
# played through MAME's MSM6258 emulation. Every build
# treats warnings as errors (VOXKILN_WERROR).
#
# Every step runs even when one before it failed; at the end a table gives
# each step's result and time, and the exit status is 1 if any step failed.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || exit 1
jobs="$(nproc)"
# Read by the build scripts below.
export VOXKILN_WERROR=ON

names=()
results=()
times=()

# step NAME COMMAND...: runs the command and records whether it passed and
# how long it took.
step() {
  local name=$1 start=$SECONDS status
  shift
  echo "test.sh: $name ..."
  "$@"
  status=$?
  names+=("$name")
  times+=("$((SECONDS - start))")
  if [ "$status" -eq 0 ]; then results+=(passed); else results+=("FAILED (exit $status)"); fi
  echo "test.sh: $name: ${results[-1]} in ${times[-1]} s"
}

native() {
  cmake --preset default -DVOXKILN_WERROR=ON >/dev/null &&
    cmake --build --preset default -j"$jobs" &&
    ctest --preset default -j"$jobs"
}

step "native suite" native
step "sanitizer suite" scripts/test-sanitizers.sh
step "fuzz targets" scripts/fuzz.sh 60
step "Windows build under Wine" scripts/test-windows.sh build/bin
step "installed tree and Debian package" scripts/test-package.sh build
step "web page" scripts/test-web.sh build/bin
step "MAME's MSM6258 emulation" scripts/test-emulator.sh build/bin

failed=0
echo
echo "test.sh: summary"
for i in "${!names[@]}"; do
  printf '  %-36s %-22s %5d s\n' "${names[$i]}" "${results[$i]}" "${times[$i]}"
  [ "${results[$i]}" = passed ] || failed=$((failed + 1))
done
if [ "$failed" -eq 0 ]; then
  echo "test.sh: every step passed in $SECONDS s"
else
  echo "test.sh: $failed of ${#names[@]} steps failed ($SECONDS s)"
  exit 1
fi
