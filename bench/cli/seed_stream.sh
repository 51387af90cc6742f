#!/usr/bin/env bash
# `voxkiln encode --mode seed` against voxkilnwin on the same job: ten minutes
# of 44100 Hz mono 16-bit sound to 15625 Hz ADPCM, the compatible program's
# bytes both ways.
#
#   voxkilnwin IN OUT 15625 256
#   voxkiln encode IN -o OUT --mode seed -f
#
# The two take turns, RUNS rounds of each (default 9), so that a slow spell
# of the machine falls on both alike. Prints each one's median wall time,
# their ratio (the goal: at most 1.1), each one's peak memory (from
# /usr/bin/time -v; the goal for voxkiln: at most 32 MB) and whether the
# outputs are the same bytes.
#
# Usage: bench/cli/seed_stream.sh [BUILD_DIR]   (default: build)
# Environment: RUNS (rounds), SOURCE (a WAVE file to use instead of the ten
# minutes made from examples/voice.wav).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${RUNS:-9}
for program in voxkiln voxkilnwin; do
  [ -x "$build/bin/$program" ] || { echo "no $build/bin/$program: build it first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/voxkiln-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/timed_runs.sh
source bench/timed_runs.sh
ten_minutes_source
echo "source: $source_file, $(soxi -D "$source_file") s at $(soxi -r "$source_file") Hz, $(stat -c %s "$source_file") bytes"

for ((i = 0; i < runs; i++)); do
  run voxkilnwin "$build/bin/voxkilnwin" "$source_file" "$work/win.pcm" 15625 256
  run seed "$build/bin/voxkiln" encode "$source_file" -o "$work/seed.pcm" --mode seed -f
done

t_win=$(median "$work/voxkilnwin.times")
t_seed=$(median "$work/seed.times")
rss_win=$(sort -n "$work/voxkilnwin.rss" | tail -1)
rss_seed=$(sort -n "$work/seed.rss" | tail -1)
echo "runs: $runs each, taking turns (medians of wall time; peak memory the largest of the runs)"
printf '  %-36s %7.3f s %8.1f MB\n' "voxkilnwin" "$t_win" "$(awk -v k="$rss_win" 'BEGIN { print k / 1024 }')"
printf '  %-36s %7.3f s %8.1f MB\n' "voxkiln encode --mode seed" "$t_seed" "$(awk -v k="$rss_seed" 'BEGIN { print k / 1024 }')"
awk -v s="$t_seed" -v w="$t_win" 'BEGIN { printf "voxkiln seed / voxkilnwin: %.3f (the goal: at most 1.1)\n", s / w }'
if cmp -s "$work/win.pcm" "$work/seed.pcm"; then echo "outputs: the same bytes"; else echo "outputs: DIFFER"; exit 1; fi
