#!/usr/bin/env bash
# Memory and time of voxkiln encode on one hour of 44100 Hz stereo (pink
# noise, 635 MB of WAVE): the peak resident set size and the wall time per
# mode, measured with GNU time. Best mode streams the file; seed mode reads
# it whole, as the compatible program does.
# Usage: bench/best/long_memory.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
seconds=${2:-3600}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -V1 -n -r 44100 -c 2 -b 16 "$tmp/long.wav" synth "$seconds" pinknoise vol 0.3
for args in "--mode best" "--mode best --effort 0" "--mode seed"; do
  # shellcheck disable=SC2086
  /usr/bin/time -f "$args: %M KB peak, %e s wall" "$build/bin/voxkiln" encode "$tmp/long.wav" \
    -o "$tmp/long.pcm" -f -q $args
done
