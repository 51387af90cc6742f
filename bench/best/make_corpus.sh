#!/usr/bin/env bash
# Makes the small test corpus of the best-mode quality script in DIR: speech,
# a drum loop at 0 dBFS, a chord and pink noise, all 44100 Hz mono 16-bit
# WAVE, synthesised with espeak-ng and sox, plus the shipped drum loop
# (examples/drum_loop.flac) as it is.
# Usage: bench/best/make_corpus.sh DIR
set -euo pipefail
export SOX_OPTS="-V1 -R"  # warnings only; -R: the same noise and dither on every run

dir=${1:?usage: make_corpus.sh DIR}
mkdir -p "$dir"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

here=$(cd "$(dirname "$0")" && pwd)
"$here/../../scripts/setup.sh" espeak-ng sox
cp "$here/../../examples/drum_loop.flac" "$dir/drum_loop.flac"

# Speech: two sentences, with sibilants and plosives.
espeak-ng -v en -s 150 -w "$tmp/speech.wav" \
  "Six thick thistle sticks. The quick brown fox jumps over the lazy dog, and a sharp X sixty eight thousand plays it back."
sox "$tmp/speech.wav" -r 44100 -c 1 -b 16 "$dir/speech.wav" norm -1

# Drum loop: kick, snare and hi-hat at 120 beats per minute, two bars,
# normalised to full scale: the loud case.
sox -n -r 44100 -c 1 "$tmp/kick.wav" synth 0.35 sine 120-40 fade q 0.002 0.35 0.3
sox -n -r 44100 -c 1 "$tmp/snare_tone.wav" synth 0.2 sine 190 fade q 0.001 0.2 0.18
sox -n -r 44100 -c 1 "$tmp/snare_noise.wav" synth 0.2 whitenoise fade q 0.001 0.2 0.19 highpass 1000
sox -m "$tmp/snare_tone.wav" "$tmp/snare_noise.wav" "$tmp/snare.wav"
sox -n -r 44100 -c 1 "$tmp/hat.wav" synth 0.06 whitenoise fade q 0.001 0.06 0.05 highpass 7000 vol 0.5
sox -n -r 44100 -c 1 "$tmp/silence.wav" trim 0 4.0
parts=("$tmp/silence.wav")
for bar in 0 1; do
  for beat in 0 1 2 3; do
    t=$(echo "$bar * 2 + $beat * 0.5" | bc -l)
    if [ $((beat % 2)) -eq 0 ]; then sample=kick; else sample=snare; fi
    sox "$tmp/$sample.wav" "$tmp/p_${bar}_${beat}.wav" pad "$t"
    sox "$tmp/hat.wav" "$tmp/h_${bar}_${beat}.wav" pad "$(echo "$t + 0.25" | bc -l)"
    parts+=("$tmp/p_${bar}_${beat}.wav" "$tmp/h_${bar}_${beat}.wav")
  done
done
sox -m "${parts[@]}" -b 16 "$tmp/drums.wav"
sox "$tmp/drums.wav" -b 16 "$dir/drums.wav" trim 0 4.0 gain -n 0

# A chord: C major seventh on plucked strings, let ring.
sox -n -r 44100 -c 1 -b 16 "$dir/chord.wav" synth 3 pluck C3 pluck E3 pluck G3 pluck B3 pluck C4 \
  fade q 0.005 3 1 norm -3

# Pink noise, about -23 dBFS RMS: the worst case for a predictive coder. Its
# content below 20 Hz is taken out first: pink noise puts a quarter of its
# energy below 8 Hz, which no one hears and every DC filter removes.
sox -n -r 44100 -c 1 -b 16 "$dir/noise.wav" synth 2 pinknoise highpass 20 vol 0.3
