#!/usr/bin/env bash
# The quality study of best mode: makes the corpus (make_corpus.sh) and
# scores every mode on it at every chip rate (best_quality), one rate per
# process; then makes the loud set (make_loud_set.sh: clipped speech, a
# 0 dBFS drum loop, full-scale squares) and scores seed mode and best mode at
# 15625 Hz, with and without the clamp; and checks the search on the loud
# set's clipped speech against an independent one: plain_trellis (64 paths,
# every code) on sox's best resampling of it (rate -v, a file held to full
# scale), and best mode's own file scored against that same sox file.
# Last, at 15625 and 7813 Hz on both sets, whether more ever gives less
# (never_worse.awk): effort 9 below effort 5, or --use-clamp below the
# default, by more than 0.05 dB on any file.
# Prints the tables in Markdown.
# Usage: bench/best/quality.sh [BUILD_DIR]   (build/ by default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
corpus=$(mktemp -d)
loud=$(mktemp -d)
out=$(mktemp -d)
trap 'rm -rf "$corpus" "$loud" "$out"' EXIT
"$here/make_corpus.sh" "$corpus"
"$here/make_loud_set.sh" "$loud"
for rate in 15625 10417 7813 5208 3906; do
  "$build/bench/best_quality" --rates "$rate" "$corpus" >"$out/$rate.md" &
done
"$build/bench/best_quality" --rates 15625 --efforts 5,9 --modes seed,e5,e5c,e9,e9c,best,clamp "$loud" >"$out/loud.md" &
more=(e5,e5c,e9,e9c,best,clamp)
"$build/bench/best_quality" --rates 7813 --efforts 5,9 --modes "${more[@]}" "$loud" >"$out/loud_7813.md" &
for rate in 15625 7813; do
  "$build/bench/best_quality" --rates "$rate" --efforts 5,9 --modes "${more[@]}" "$corpus" >"$out/more_$rate.md" &
done
speech=$loud/speech_clipped.wav
SOX_OPTS=-V1 sox "$speech" -r 15625 -e float -b 32 "$out/sox.wav" rate -v
"$build/bin/voxkiln" encode -q "$speech" -o "$out/best.pcm"
"$build/bin/voxkiln" encode -q --use-clamp "$speech" -o "$out/clamp.pcm"
check() {  # NAME PLAIN_TRELLIS_ARGUMENTS...: one row of the check's table
  local name=$1
  shift
  echo "| $name | $("$build/bench/plain_trellis" "$@" "$out/sox.wav") |"
}
{
  check "plain trellis" --paths 64
  check "plain trellis, \`--clamp\`" --paths 64 --clamp
  check "plain trellis, 4 per step index" --paths 64 --per-index 4
  check "plain trellis, 4 per step index, \`--clamp\`" --paths 64 --per-index 4 --clamp
  check "best mode (effort 5)" --score "$out/best.pcm"
  check "best mode, \`--use-clamp\`" --score "$out/clamp.pcm"
} >"$out/check.md" &
wait
for rate in 15625 10417 7813 5208 3906; do cat "$out/$rate.md"; done
echo
echo "# The loud set"
cat "$out/loud.md"
cat "$out/loud_7813.md"
echo
echo "# The clipped speech against sox's resampling: whole-band / in-band SNR (dB)"
echo
echo "| search | SNR |"
echo "|---|---|"
cat "$out/check.md"
echo
echo "# Never worse for more: files where effort 9 < effort 5 or --use-clamp < the default by more than 0.05 dB"
echo
echo "| rate | file | whole-band SNR (dB) |"
echo "|---|---|---|"
awk -f "$here/never_worse.awk" "$out/loud.md" "$out/loud_7813.md" "$out/more_15625.md" "$out/more_7813.md"
