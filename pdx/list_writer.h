// Writes a PDX list (the text list_parser.h reads) for notes and the sample
// files they play: plain "N=FILE" lines for one bank, bank mode with "@B"
// lines for more.
#pragma once

#include <string>
#include <vector>

namespace voxkiln::pdx {

struct ListEntry {
  int index = 0;     // 96 * bank + note
  std::string file;  // as the list is to name it
  // Words after the file, as a line's options ("rate=7813"): each a word
  // without whitespace, quotes or line breaks, not starting a comment.
  std::vector<std::string> options = {};
};

// "rate=HZ": the option that records the rate a note plays at.
std::string rate_option(int rate);

// The list's text, entries in index order, after `heading` as comment lines
// (one per line of it; none when empty). A file name with whitespace, '*' or
// '#' is quoted; its options follow it. Returns "" and sets `error` for a
// name the list cannot hold (empty, or with a double quote or a line break),
// an option that is not one word, or an index outside 0..8255 or given twice.
std::string write_list(std::vector<ListEntry> entries, const std::string& heading, std::string& error);

}  // namespace voxkiln::pdx
