#!/usr/bin/env bash
# Times `voxkiln report` on ten minutes of sound and draws the pictures of
# the speech, drum and sweep sounds to look at.
# Usage: bench/report/time_report.sh [BUILD_DIR] [OUT_DIR]
# (defaults: build, out/report); the sounds come from make_sounds.sh.
set -euo pipefail
build=${1:-build}
out=${2:-out/report}
voxkiln="$build/bin/voxkiln"
here=$(dirname "$0")
"$here/make_sounds.sh" "$out" > /dev/null
for name in speech drums sweep ten_minutes; do
  "$voxkiln" encode -f -q "$out/$name.wav"
done
for name in speech drums sweep; do
  "$voxkiln" report "$out/$name.wav" "$out/$name.pcm" --model chip -f -o "$out/$name.report.png" > "$out/$name.report.txt"
done
start=$(date +%s.%N)
"$voxkiln" report "$out/ten_minutes.wav" "$out/ten_minutes.pcm" -f -o "$out/ten_minutes.report.png" > "$out/ten_minutes.report.txt"
end=$(date +%s.%N)
printf 'ten minutes at 44100 Hz against 15625 Hz ADPCM, table and picture: %.2f s\n' "$(echo "$end - $start" | bc -l)"
echo "pictures and tables in $out"
