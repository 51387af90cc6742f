#!/usr/bin/env bash
# Plays a table of voxkiln's files (default, --use-clamp and clamp10, loud
# and ordinary sources, every X68000 clock and divider) through MAME's
# MSM6258 emulation and compares them sample for sample with voxkiln's
# decoder models, the emulator's start value of -2 accounted for
# (scripts/emulator_check.py). Needs Debian's mame (scripts/setup.sh) and sox.
# Usage: scripts/test-emulator.sh [BUILD_BIN]   (build/bin by default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build/bin}" && pwd)
mame=$(command -v mame || echo /usr/games/mame)
[ -x "$mame" ] || { echo "test-emulator.sh: no mame (scripts/setup.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/loud" "$work/corpus" "$work/fixtures" "$work/out"
"$here/../bench/best/make_loud_set.sh" "$work/loud" >/dev/null
"$here/../bench/best/make_corpus.sh" "$work/corpus" >/dev/null
# Two seconds of each: the loud set and ordinary speech and drums.
for f in "$work"/loud/*.wav "$work/corpus/speech.wav" "$work/corpus/drums.wav"; do
  name=$(basename "$f")
  [ "$(dirname "$f")" = "$work/corpus" ] && name=ordinary_$name
  SOX_OPTS=-V1 sox "$f" "$work/fixtures/$name" trim 0 2
done
python3 "$here/emulator_check.py" "$bin" "$mame" "$work/fixtures" "$work/out"
