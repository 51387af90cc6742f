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
};

// The list's text, entries in index order, after `heading` as comment lines
// (one per line of it; none when empty). A file name with whitespace, '*' or
// '#' is quoted. Returns "" and sets `error` for a name the list cannot hold
// (empty, or with a double quote or a line break) or an index outside
// 0..8255 or given twice.
std::string write_list(std::vector<ListEntry> entries, const std::string& heading, std::string& error);

}  // namespace voxkiln::pdx
