#!/usr/bin/env bash
# The everyday job: builds voxkiln, converts the shipped examples (WAVE and
# FLAC, mono and stereo, any rate and width) to MSM6258 ADPCM at 15625 Hz,
# and decodes one back to a WAVE file to hear what the chip will play.
# Everything lands in out/. BUILD_DIR chooses the build folder (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
scripts/setup.sh
cmake -B "$build" -S . >/dev/null
cmake --build "$build" -j"$(nproc)" --target voxkiln_program
voxkiln="$build/bin/voxkiln"

mkdir -p out
"$voxkiln" encode examples/*.wav examples/*.flac -d out -f
for pcm in out/*.pcm; do
  echo "$pcm: $(stat -c %s "$pcm") bytes of MSM6258 ADPCM at 15625 Hz"
done
"$voxkiln" decode out/voice.pcm -f
echo "out/voice.chip.wav: what the chip plays for examples/voice.wav (listen with any player)"
echo "More: $voxkiln help"
echo "To run voxkiln by name: export PATH=\"$PWD/$build/bin:\$PATH\" (or install it: README.md, Quick start)"
