#!/usr/bin/env bash
# Peak memory of `voxkiln decode` on a long ADPCM file: random codes of MIB
# MiB (default 128, the largest ADPCM file voxkiln reads: 268 million
# samples, about 4.8 hours at 15625 Hz) decoded to a WAVE file (streamed in
# pieces), to standard output, to FLAC and with --resample (both read whole).
# Prints each run's wall time and peak resident memory (from /usr/bin/time -v).
#
# Usage: bench/cli/decode_memory.sh [BUILD_DIR]   (default: build)
# Environment: MIB (the ADPCM's size in MiB).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
mib=${MIB:-128}
voxkiln="$build/bin/voxkiln"
[ -x "$voxkiln" ] || { echo "no $voxkiln: build it first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/voxkiln-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c "$((mib * 1048576))" /dev/urandom >"$work/long.pcm"

# run LABEL ARGS...: one decode, its wall time and peak memory.
run() {
  local label=$1
  shift
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$work/time.txt" "$voxkiln" decode "$@" >/dev/null 2>"$work/err.txt" ||
    { echo "$label failed:" >&2; cat "$work/err.txt" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -F': ' -v label="$label" -v a="$start" -v b="$end" \
    '/Maximum resident set size/ { printf "  %-36s %7.2f s %9.1f MB\n", label, b - a, $2 / 1024 }' "$work/time.txt"
  rm -f "$work"/out.*
}

echo "voxkiln decode of ${mib} MiB of ADPCM, wall time and peak resident memory:"
run "to WAVE" "$work/long.pcm" -o "$work/out.wav"
run "to standard output" "$work/long.pcm" -o -
run "to FLAC" "$work/long.pcm" -o "$work/out.flac"
[ -n "${QUICK:-}" ] || run "to WAVE, --resample 48000" "$work/long.pcm" -o "$work/out.wav" --resample 48000
