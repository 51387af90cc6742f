#!/usr/bin/env bash
# Best mode against the ideal greedy encoder (each code chosen alone against
# the ideally resampled source: best_quality's e0) on each chip of the
# family, on the quality corpus and the loud set: the MSM6258 at 15625 Hz,
# the MSM6295 (its decoder is the chip model's) at 7576 Hz (1 MHz / 132) and
# 32000 Hz (4.224 MHz / 132), the YM2610's ADPCM-A at 18519 Hz (8 MHz / 432).
# Prints the tables in Markdown, each row's lead in dB.
# Usage: bench/best/chips.sh [BUILD_DIR]   (build/ by default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
corpus=$(mktemp -d)
loud=$(mktemp -d)
out=$(mktemp -d)
trap 'rm -rf "$corpus" "$loud" "$out"' EXIT
"$here/make_corpus.sh" "$corpus"
"$here/make_loud_set.sh" "$loud"
runs=("msm6258 chip 15625" "msm6295 chip 7576" "msm6295 chip 32000" "ym2610-adpcma adpcma 18519")
for run in "${runs[@]}"; do
  read -r chip model rate <<<"$run"
  for set in corpus loud; do
    dir=$corpus
    [ "$set" = loud ] && dir=$loud
    "$build/bench/best_quality" --model "$model" --rates "$rate" --modes e0,best "$dir" >"$out/$chip-$rate-$set.md" &
  done
done
wait
echo "| chip | rate (Hz) | set | ideal greedy (whole / in band) | best mode | lead (whole band) |"
echo "|---|---|---|---|---|---|"
for run in "${runs[@]}"; do
  read -r chip model rate <<<"$run"
  for set in corpus loud; do
    # The mean row: "| **mean** | **G / g** | **B / b** |"
    grep '^| \*\*mean\*\*' "$out/$chip-$rate-$set.md" | head -1 | tr -d '*' |
      awk -F'|' -v chip="$chip" -v rate="$rate" -v set="$set" '{
        split($3, g, " / "); split($4, b, " / ");
        printf "| %s | %s | %s | %.2f / %.2f | %.2f / %.2f | %+.2f |\n", chip, rate, set, g[1], g[2], b[1], b[2], b[1] - g[1] }'
  done
done
