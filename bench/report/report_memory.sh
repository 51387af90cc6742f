#!/usr/bin/env bash
# Peak memory of `voxkiln report` on long ADPCM files: a zero-filled ADPCM of
# MIB MiB (default 128, the largest ADPCM file voxkiln reads: 268 million
# samples, about 4.8 hours at 15625 Hz) against two seconds of WAVE, and ten
# minutes of 44100 Hz sound against the ADPCM encoded from it; each with and
# without a picture (-o). Prints each run's wall time and peak resident
# memory (from /usr/bin/time -v); README.md gives the last figures, before
# and after the report stopped holding decoded signals whole.
#
# Usage: bench/report/report_memory.sh [BUILD_DIR]   (default: build)
# Environment: MIB (the zero-filled ADPCM's size in MiB).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
mib=${MIB:-128}
voxkiln="$build/bin/voxkiln"
[ -x "$voxkiln" ] || { echo "no $voxkiln: build it first" >&2; exit 1; }
command -v sox >/dev/null || { echo "sox is needed to make the sources (apt-get install sox)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/voxkiln-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
sox -n -r 44100 -c 1 -b 16 "$work/short.wav" synth 2 sine 440
dd if=/dev/zero of="$work/zeros.pcm" bs=1M count="$mib" status=none
sox -n -r 44100 -c 1 -b 16 "$work/long.wav" synth 600 sine 300:3000 gain -3
"$voxkiln" encode -q -f "$work/long.wav" -o "$work/long.pcm"

# run LABEL ARGS...: one report, its wall time and peak memory.
run() {
  local label=$1
  shift
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$work/time.txt" "$voxkiln" report "$@" >/dev/null 2>"$work/err.txt" ||
    { echo "$label failed:" >&2; cat "$work/err.txt" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -F': ' -v label="$label" -v a="$start" -v b="$end" \
    '/Maximum resident set size/ { printf "  %-44s %7.2f s %9.1f MB\n", label, b - a, $2 / 1024 }' "$work/time.txt"
}

echo "voxkiln report, wall time and peak resident memory:"
run "${mib} MiB zero ADPCM vs 2 s WAVE" "$work/short.wav" "$work/zeros.pcm"
run "${mib} MiB zero ADPCM vs 2 s WAVE, -o picture" "$work/short.wav" "$work/zeros.pcm" -f -o "$work/zeros.png"
run "10 min 44100 Hz WAVE vs its ADPCM" "$work/long.wav" "$work/long.pcm"
run "10 min 44100 Hz WAVE vs its ADPCM, -o picture" "$work/long.wav" "$work/long.pcm" -f -o "$work/long.png"
