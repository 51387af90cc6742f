#!/usr/bin/env bash
# Makes the sounds the report is looked at and timed with, in DIR (default
# out/report-sounds): speech, a drum loop, a sine sweep, and a ten-minute
# piece of music-like sound for the timing.
# Usage: bench/report/make_sounds.sh [DIR]
set -euo pipefail
export SOX_OPTS=-V1  # no warnings about clipped dither in the loud drum loop
dir=${1:-out/report-sounds}
mkdir -p "$dir"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Speech: synthesised, 44100 Hz mono.
espeak-ng -v en -s 150 -w "$tmp/speech.wav" \
  "Sibilants and plosives: she sells sea shells, peter piper picked a peck of pickled peppers."
sox "$tmp/speech.wav" -r 44100 -c 1 -b 16 "$dir/speech.wav" norm -1

# Drum loop: a kick (falling sine), a snare (noise burst and tone) and closed
# hi-hats (high-passed noise), two bars at 120 beats a minute, loud on
# purpose (0 dBFS) so that the chip's limits come into play.
sox -n -r 44100 -c 1 "$tmp/kick.wav" synth 0.30 sine 160-45 fade q 0.002 0.30 0.26 gain -1
sox -n -r 44100 -c 1 "$tmp/snare_noise.wav" synth 0.20 whitenoise fade q 0.001 0.20 0.18 gain -4
sox -n -r 44100 -c 1 "$tmp/snare_tone.wav" synth 0.20 sine 190 fade q 0.001 0.20 0.15 gain -6
sox -m "$tmp/snare_noise.wav" "$tmp/snare_tone.wav" "$tmp/snare.wav"
sox -n -r 44100 -c 1 "$tmp/hat.wav" synth 0.06 whitenoise highpass 7000 fade q 0.001 0.06 0.05 gain -8
beat=0.5
parts=()
for bar in 0 1; do
  for step in 0 1 2 3 4 5 6 7; do
    t=$(echo "$bar * 4 * $beat + $step * $beat / 2" | bc -l)
    sox "$tmp/hat.wav" "$tmp/h_${bar}_${step}.wav" pad "$t"
    parts+=("$tmp/h_${bar}_${step}.wav")
  done
  for step in 0 2; do
    t=$(echo "$bar * 4 * $beat + $step * $beat" | bc -l)
    sox "$tmp/kick.wav" "$tmp/k_${bar}_${step}.wav" pad "$t"
    parts+=("$tmp/k_${bar}_${step}.wav")
  done
  for step in 1 3; do
    t=$(echo "$bar * 4 * $beat + $step * $beat" | bc -l)
    sox "$tmp/snare.wav" "$tmp/s_${bar}_${step}.wav" pad "$t"
    parts+=("$tmp/s_${bar}_${step}.wav")
  done
done
sox -m "${parts[@]}" -b 16 "$tmp/drums.wav" pad 0 1 trim 0 4
sox "$tmp/drums.wav" "$dir/drums.wav" norm 0

# Sine sweep: 5 s from 50 Hz to 20 kHz, logarithmic, at -3 dBFS.
sox -n -r 44100 -c 1 -b 16 "$dir/sweep.wav" synth 5 sine 50/20000 gain -3

# Ten minutes for the timing: the three above one after another, repeated.
sox "$dir/speech.wav" "$dir/drums.wav" "$dir/sweep.wav" "$tmp/round.wav"
length=$(soxi -D "$tmp/round.wav")
repeats=$(echo "600 / $length" | bc)
sox "$tmp/round.wav" "$tmp/long.wav" repeat "$repeats"
sox "$tmp/long.wav" "$dir/ten_minutes.wav" trim 0 600
echo "sounds in $dir"
