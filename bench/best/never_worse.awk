# Reads best_quality's tables and prints every file where more gives less:
# effort 9 below effort 5, or a mode leaning on the clamp below the same
# without it, by more than 0.05 dB of whole-band SNR. Pairs whose columns a
# table lacks are skipped. Prints "none" when no file breaks the rule.
# Usage: awk -f never_worse.awk TABLE.md...
function check(more, less,    a, b) {
  if (!(more in column) || !(less in column)) return
  a = value[column[more]]
  b = value[column[less]]
  if (a + 0.05 < b) {
    printf "| %s | %s | %s %.2f < %s %.2f |\n", rate, file, more, a, less, b
    ++broken
  }
}
/^## / { rate = $2 " " $3; sub(/:$/, "", rate) }
# Only the SNR tables (not the noise-to-mask ratio's, where less is better).
/^#/ { snr = $0 ~ /SNR/ }
!/^\|/ { delete column }
/^\| file \|/ && snr {
  delete column
  n = split($0, cell, "|")
  for (i = 3; i < n; ++i) { name = cell[i]; gsub(/ /, "", name); column[name] = i }
  next
}
/^\| [^*-]/ && snr && ("e5" in column || "best" in column) {
  n = split($0, cell, "|")
  file = cell[2]; gsub(/ /, "", file)
  if (file == "xrealtime") next
  for (i = 3; i < n; ++i) { split(cell[i], pair, "/"); value[i] = pair[1] + 0 }
  check("e9", "e5"); check("e9c", "e5c"); check("e5c", "e5"); check("e9c", "e9"); check("clamp", "best")
}
END {
  if (!broken) print "none"
}
