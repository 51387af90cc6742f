#!/usr/bin/env bash
# The quality study of best mode: makes the corpus (make_corpus.sh) and
# scores every mode on it at every chip rate (best_quality), one rate per
# process; then makes the loud set (make_loud_set.sh: clipped speech, a
# 0 dBFS drum loop, full-scale squares) and scores seed mode and best mode at
# 15625 Hz, with and without the clamp. Prints the tables in Markdown.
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
wait
for rate in 15625 10417 7813 5208 3906; do cat "$out/$rate.md"; done
echo
echo "# The loud set"
cat "$out/loud.md"
