#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build directory of its own and runs the whole test suite there. Any report
# of either sanitizer fails the test that caused it. UndefinedBehaviorSanitizer
# also checks float-to-integer conversions, which GCC leaves out of
# "undefined".
# The build is the "asan" preset, in build-asan/.
# Usage: scripts/test-sanitizers.sh   (VOXKILN_WERROR=ON: warnings are errors)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="$(nproc)"

cmake --preset asan -DVOXKILN_WERROR="${VOXKILN_WERROR:-OFF}" >/dev/null
cmake --build --preset asan -j"$jobs"

# Stop at the first report, with a stack, and count leaks as failures. The
# program's own tests run it as a child process: these reach it too.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# A leak inside a dependency that no call of ours can avoid is suppressed by
# name, with the reason beside it (lsan-suppressions.txt).
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
ctest --preset asan -j"$jobs"
