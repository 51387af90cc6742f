#!/usr/bin/env bash
# Makes the loud set of the best-mode quality study in DIR: material that
# sits at full scale, where the accumulator meets its limits. All 44100 Hz
# mono 16-bit WAVE, made with sox from the shipped examples and its own
# synthesis:
#   speech_clipped  examples/voice.wav 18 dB louder, clipped
#   speech_synth_clipped  synthetic speech (espeak-ng) 12 dB over -1 dBFS,
#                   clipped: its peaks hold the rail for runs of 1 to 16
#                   samples (a tenth to nine tenths of the runs), 5 the median
#   drum_0dBFS      examples/drum_loop.flac normalised to 0 dBFS
#   square_100Hz    a full-scale square wave at 100 Hz, 3 s
#   square_1kHz     the same at 1 kHz
# Usage: bench/best/make_loud_set.sh DIR
set -euo pipefail
export SOX_OPTS="-V1 -R"  # errors only: the clipping is wanted; -R: the same dither on every run

dir=${1:?usage: make_loud_set.sh DIR}
mkdir -p "$dir"
here=$(cd "$(dirname "$0")" && pwd)
examples="$here/../../examples"
"$here/../../scripts/setup.sh" espeak-ng sox
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

sox "$examples/voice.wav" -r 44100 -c 1 -b 16 "$dir/speech_clipped.wav" gain 18
espeak-ng -v en -s 150 -w "$tmp/speech.wav" \
  "Six thick thistle sticks. The quick brown fox jumps over the lazy dog, and a sharp X sixty eight thousand plays it back."
sox "$tmp/speech.wav" -r 44100 -c 1 -b 16 "$tmp/speech_norm.wav" norm -1
sox "$tmp/speech_norm.wav" -b 16 "$dir/speech_synth_clipped.wav" gain 12
sox "$examples/drum_loop.flac" -r 44100 -c 1 -b 16 "$dir/drum_0dBFS.wav" norm 0
sox -n -r 44100 -c 1 -b 16 "$dir/square_100Hz.wav" synth 3 square 100 gain -n 0
sox -n -r 44100 -c 1 -b 16 "$dir/square_1kHz.wav" synth 3 square 1000 gain -n 0
