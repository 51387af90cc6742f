#!/usr/bin/env bash
# Times voxkilnwin against sox on the same job, side by side in one run: ten
# minutes of 44100 Hz mono 16-bit sound converted to 15625 Hz MSM6258 ADPCM.
#
#   voxkilnwin IN OUT 15625 256
#   sox IN -r 15625 -e oki-adpcm OUT.vox             (sox's default rate conversion)
#   sox IN -r 15625 -e oki-adpcm OUT.vox rate -q     (sox's fastest setting)
#
# The runs take turns, RUNS rounds of each (default 7), so that a slow spell
# of the machine falls on all three alike. Prints each tool's median wall
# time, the program's time as a fraction of each sox setting's, and the
# program's peak memory (from /usr/bin/time -v) against the source file's
# size.
#
# Usage: bench/compare_sox.sh [build-dir]   (default: build; built if needed)
# Environment: RUNS (rounds), SOURCE (a WAVE file to use instead of the
# ten minutes made from examples/voice.wav).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
runs=${RUNS:-7}
program="$build_dir/bin/voxkilnwin"

command -v sox >/dev/null || { echo "sox is not installed (apt-get install sox)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (apt-get install time)" >&2; exit 1; }
if [ ! -x "$program" ]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build_dir" --target voxkilnwin voxkiln -j"$(nproc)" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source_file=${SOURCE:-}
if [ -z "$source_file" ]; then
  # The example speech, repeated to ten minutes.
  source_file="$work/ten_minutes.wav"
  sox examples/voice.wav -r 44100 -c 1 -b 16 -e signed-integer "$work/once.wav"
  seconds=$(soxi -D "$work/once.wav")
  repeats=$(awk -v s="$seconds" 'BEGIN { print int(600 / s) }')
  sox "$work/once.wav" "$work/long.wav" repeat "$repeats"
  sox "$work/long.wav" "$source_file" trim 0 600
fi
source_bytes=$(stat -c %s "$source_file")
echo "source: $source_file, $(soxi -D "$source_file") s at $(soxi -r "$source_file") Hz, $source_bytes bytes"

# shellcheck source=bench/timed_runs.sh
source bench/timed_runs.sh

for ((i = 0; i < runs; i++)); do
  run voxkilnwin "$program" "$source_file" "$work/out.pcm" 15625 256
  run sox_default sox "$source_file" -r 15625 -e oki-adpcm "$work/out_default.vox"
  run sox_quick sox "$source_file" -r 15625 -e oki-adpcm "$work/out_quick.vox" rate -q
done


t_program=$(median "$work/voxkilnwin.times")
t_default=$(median "$work/sox_default.times")
t_quick=$(median "$work/sox_quick.times")
rss_program=$(sort -n "$work/voxkilnwin.rss" | tail -1)

echo "runs per tool: $runs (medians of wall time)"
printf '  %-34s %8.3f s\n' "voxkilnwin" "$t_program"
printf '  %-34s %8.3f s\n' "sox -e oki-adpcm (default rate)" "$t_default"
printf '  %-34s %8.3f s\n' "sox -e oki-adpcm rate -q" "$t_quick"
awk -v p="$t_program" -v d="$t_default" -v q="$t_quick" 'BEGIN {
  printf "voxkilnwin / sox default: %.3f (the goal: at most 0.6)\n", p / d
  printf "voxkilnwin / sox rate -q: %.3f\n", p / q
}'
awk -v k="$rss_program" -v s="$source_bytes" 'BEGIN {
  printf "voxkilnwin peak memory: %.1f MB, %.2f times the source file (the goal: about 3 at most)\n", k / 1024, k * 1024 / s
}'
echo "output sizes: voxkilnwin $(stat -c %s "$work/out.pcm"), sox default $(stat -c %s "$work/out_default.vox"), sox rate -q $(stat -c %s "$work/out_quick.vox") bytes"
