#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build directory of its own and runs the whole test suite there. Any report
# of either sanitizer fails the test that caused it. UndefinedBehaviorSanitizer
# also checks float-to-integer conversions, which GCC leaves out of
# "undefined".
# Usage: scripts/test-sanitizers.sh [build-dir]   (default build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir="${1:-build-asan}"
jobs="$(nproc)"

cmake -B "$dir" -S . -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVOXKILN_SANITIZE=address,undefined,float-cast-overflow -DVOXKILN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" -j"$jobs"

# Stop at the first report, with a stack, and count leaks as failures. The
# program's own tests run it as a child process: these reach it too.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
ctest --test-dir "$dir" --output-on-failure -j"$jobs"
