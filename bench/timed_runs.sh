# Sourced by the benchmark scripts that time whole programs in turns; $work
# must name the script's scratch folder.

# ten_minutes_source: $SOURCE when set, else ten minutes of 44100 Hz mono
# 16-bit sound made from examples/voice.wav in $work (sox is needed); the
# file's path in $source_file.
ten_minutes_source() {
  source_file=${SOURCE:-}
  [ -n "$source_file" ] && return
  command -v sox >/dev/null || { echo "sox is needed to make the source (apt-get install sox)" >&2; exit 1; }
  source_file="$work/ten_minutes.wav"
  sox examples/voice.wav -r 44100 -c 1 -b 16 -e signed-integer "$work/once.wav"
  local repeats
  repeats=$(awk -v s="$(soxi -D "$work/once.wav")" 'BEGIN { print int(600 / s) }')
  sox "$work/once.wav" "$work/long.wav" repeat "$repeats"
  sox "$work/long.wav" "$source_file" trim 0 600
}

# run NAME COMMAND...: one timed run; appends the wall seconds to
# $work/NAME.times and the peak resident kilobytes to $work/NAME.rss.
run() {
  local name=$1
  shift
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$work/$name.time" "$@" >/dev/null 2>"$work/$name.err" ||
    { echo "$name failed:" >&2; cat "$work/$name.err" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }' >>"$work/$name.times"
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/$name.time" >>"$work/$name.rss"
}

# median FILE: the median of the numbers in FILE, one a line.
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
