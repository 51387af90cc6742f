#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time from the seed
# corpus in fuzz/corpus/. Fails when any target reports a finding; the input
# that caused it is kept in build-fuzz/findings/ (replay it with
# build-fuzz/bin/<target> <file>).
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 60; VOXKILN_WERROR=ON:
# warnings are errors)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh clang libclang-rt-14-dev
seconds="${1:-60}"
dir=build-fuzz

(cd fuzz && cmake --preset fuzz -DVOXKILN_WERROR="${VOXKILN_WERROR:-OFF}" >/dev/null && cmake --build --preset fuzz -j"$(nproc)")

findings="$dir/findings"
mkdir -p "$findings"
targets=()
for program in "$dir"/bin/*_fuzzer; do
  targets+=("$(basename "$program" _fuzzer)")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no target was built" >&2; exit 1; }

# The targets run side by side, one process each; a working corpus per
# target collects what each run finds, beside the seeds that are never
# changed. A "data" chunk may declare up to 2 GiB beyond a tiny file, and the
# loader then allocates it zero-filled, as the file format's reader must: a
# single allocation of that size is allowed, memory actually used stays
# bounded by the RSS limit.
# The page's WAVE reader sizes everything it allocates from the file, never
# from the header alone: on inputs of a few KiB, 64 MiB at once is a finding.
declare -A pids
for target in "${targets[@]}"; do
  work="$dir/corpus/$target"
  mkdir -p "$work"
  malloc_limit=4096
  [ "$target" = wave_reader ] && malloc_limit=64
  "$dir/bin/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb="$malloc_limit" \
      -use_value_profile=1 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
      "$work" "fuzz/corpus/$target" >"$dir/$target.log" 2>&1 &
  pids[$target]=$!
done

passed=0
failed=0
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    passed=$((passed + 1))
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/$target.log")"
    echo "fuzz $target: no finding in ${seconds} s (${runs:-?} inputs)"
  else
    failed=$((failed + 1))
    echo "fuzz $target: FINDING (log: $dir/$target.log)"
    grep -E -A 30 '^==[0-9]+==ERROR|runtime error|contract broken|^SUMMARY' \
      "$dir/$target.log" | head -60 || tail -40 "$dir/$target.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
