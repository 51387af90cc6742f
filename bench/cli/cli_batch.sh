#!/usr/bin/env bash
# Scaling of `voxkiln encode` over a batch: 200 four-second files (44100 Hz,
# 16-bit stereo: speech-like noise bursts and tones made with sox) encoded
# with -j 1, 2, 4, 8 and the number of cores, each the best of three runs.
# Usage: bench/cli/cli_batch.sh [BUILD_DIR] [FILES]   (default: build, 200)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
files=${2:-200}
program="$build/bin/voxkiln"
[ -x "$program" ] || { echo "no $program: build the voxkiln_program target first" >&2; exit 1; }
command -v sox >/dev/null || { echo "sox is needed to make the inputs" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/voxkiln-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
# Ten distinct sources, copied to make the batch.
for k in $(seq 0 9); do
  sox -n -r 44100 -c 2 -b 16 "$work/src$k.wav" \
    synth 4 pinknoise synth 4 sine amod $((3 + k)) 40 tremolo $((2 + k)) 60 gain -6 2>/dev/null
done
for i in $(seq 1 "$files"); do cp "$work/src$((i % 10)).wav" "$work/in/take$i.wav"; done

# The best of three runs, in seconds.
best_time() {
  local jobs=$1 best=""
  for _ in 1 2 3; do
    rm -rf "$work/out"; mkdir "$work/out"
    local start end t
    start=$(date +%s.%N)
    "$program" encode -q -j "$jobs" -d "$work/out" "$work"/in/*.wav
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

cores=$(nproc)
audio=$(echo "$files * 4" | bc)
printf 'files       %d x 4 s (%d s of audio, 44100 Hz stereo -> 15625 Hz)\n' "$files" "$audio"
printf 'cores       %d\n' "$cores"
one=$(best_time 1)
printf -- '-j %-8s %.2f s  %5.0fx real time\n' 1 "$one" "$(echo "$audio / $one" | bc -l)"
# The curve on the way to all cores, then all of them.
for jobs in 2 4 8 "$cores"; do
  [ "$jobs" -le "$cores" ] || continue
  [ "$jobs" -lt "$cores" ] || [ "$jobs" = "$cores" ] || continue
  t=$(best_time "$jobs")
  printf -- '-j %-8s %.2f s  %5.0fx real time  scaling %5.2f = %.2f x the jobs\n' "$jobs" "$t" \
    "$(echo "$audio / $t" | bc -l)" "$(echo "$one / $t" | bc -l)" "$(echo "$one / $t / $jobs" | bc -l)"
  [ "$jobs" = "$cores" ] && break
done
