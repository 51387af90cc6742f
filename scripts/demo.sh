#!/usr/bin/env bash
# Builds the converter and turns the example WAVE file into MSM6258 ADPCM at
# 15625 Hz, full volume. The result lands in out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -B build -S . >/dev/null
cmake --build build -j"$(nproc)" --target voxkilnwin voxkiln
mkdir -p out
for src in examples/*.wav; do
  dst="out/$(basename "${src%.*}").pcm"
  build/bin/voxkilnwin "$src" "$dst" 15625 256
  echo "$src -> $dst ($(stat -c %s "$dst") bytes of MSM6258 ADPCM at 15625 Hz)"
done
