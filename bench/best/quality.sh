#!/usr/bin/env bash
# The quality study of best mode: makes the corpus (make_corpus.sh) and
# scores every mode on it at every chip rate (best_quality), one rate per
# process. Prints the tables in Markdown.
# Usage: bench/best/quality.sh [BUILD_DIR]   (build/ by default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
corpus=$(mktemp -d)
out=$(mktemp -d)
trap 'rm -rf "$corpus" "$out"' EXIT
"$here/make_corpus.sh" "$corpus"
for rate in 15625 10417 7813 5208 3906; do
  "$build/bench/best_quality" --rates "$rate" "$corpus" >"$out/$rate.md" &
done
wait
for rate in 15625 10417 7813 5208 3906; do cat "$out/$rate.md"; done
