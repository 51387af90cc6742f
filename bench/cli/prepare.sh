#!/usr/bin/env bash
# The sample preparation's cost through `voxkiln encode --mode seed` (the
# faster mode, so that the preparation's share shows): ten minutes of 44100
# Hz mono 16-bit sound to 15625 Hz ADPCM, plain, with the trim, fades and
# tail, and with the low-pass, taking turns RUNS rounds (default 3). Prints
# each one's median wall time and peak memory (from /usr/bin/time -v): the
# preparation streams, so its memory should stay that of the plain encode
# plus the fade-out's look-back.
#
# Usage: bench/cli/prepare.sh [BUILD_DIR]   (default: build)
# Environment: RUNS (rounds), SOURCE (a WAVE file instead of the ten minutes
# made from examples/voice.wav).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${RUNS:-3}
[ -x "$build/bin/voxkiln" ] || { echo "no $build/bin/voxkiln: build it first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/voxkiln-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/timed_runs.sh
source bench/timed_runs.sh
ten_minutes_source
echo "source: $source_file, $(soxi -D "$source_file") s at $(soxi -r "$source_file") Hz"

encode=("$build/bin/voxkiln" encode "$source_file" --mode seed -f)
for ((i = 0; i < runs; i++)); do
  run plain "${encode[@]}" -o "$work/plain.pcm"
  run shaped "${encode[@]}" -o "$work/shaped.pcm" --trim --fade-in 10 --fade-out 2000 --tail 50
  run lowpass "${encode[@]}" -o "$work/lowpass.pcm" --lowpass 5000
done

echo "runs: $runs each, taking turns (medians of wall time; peak memory the largest of the runs)"
for name in plain shaped lowpass; do
  case $name in
    plain) label="plain" ;;
    shaped) label="--trim --fade-in 10 --fade-out 2000 --tail 50" ;;
    lowpass) label="--lowpass 5000" ;;
  esac
  rss=$(sort -n "$work/$name.rss" | tail -1)
  printf '  %-48s %7.3f s %8.1f MB\n' "$label" "$(median "$work/$name.times")" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')"
done
