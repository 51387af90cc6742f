/*
 * Turns a set of notes into list text, or into an error and no text. write_list sorts its own copy
 * of the entries by index, has check go over them, and only then builds the text. Both the search
 * for duplicates and the choice of mode depend on that order, so the sort has to come first.
 */
#include "pdx/list_writer.h"

#include <algorithm>

#include "pdx/bank_format.h"

namespace voxkiln::pdx {

namespace {

bool needs_quotes(const std::string& file) {
  // A '*' or '#' inside a word is quoted too: a#b.pcm is written as "a#b.pcm".
  return file.find_first_of(" \t\f\v*#") != std::string::npos;
}

std::string check(const std::vector<ListEntry>& sorted) {
  for (size_t i = 0; i < sorted.size(); ++i) {
    const ListEntry& entry = sorted[i];
    if (entry.index < 0 || entry.index >= kMaxNotes) {
      return "note index " + std::to_string(entry.index) + " is outside 0.." + std::to_string(kMaxNotes - 1);
    }
    // Comparing with the neighbour alone is enough because the entries arrive sorted by index.
    if (i > 0 && sorted[i - 1].index == entry.index) return entry_name(entry.index) + " is given twice";
    // The explicit length keeps the NUL in the set; a plain literal would end before it.
    if (entry.file.empty() || entry.file.find_first_of(std::string_view("\"\r\n\x1A\0", 5)) != std::string::npos) {
      return entry_name(entry.index) + ": a list cannot name the file '" + entry.file + "'";
    }
    for (const std::string& option : entry.options) {
      if (option.empty() || option.front() == '*' || option.front() == '#' ||
          option.find_first_of(std::string_view(" \t\f\v\"\r\n\x1A\0", 9)) != std::string::npos) {
        return entry_name(entry.index) + ": a list cannot hold the option '" + option + "'";
      }
    }
  }
  return {};
}

}  // namespace

std::string write_list(std::vector<ListEntry> entries, const std::string& heading, std::string& error) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ListEntry& a, const ListEntry& b) { return a.index < b.index; });
  error = check(entries);
  if (!error.empty()) return {};

  std::string text;
  size_t start = 0;
  while (start < heading.size()) {
    const size_t end = std::min(heading.find_first_of("\r\n", start), heading.size());
    text.append("* ").append(heading, start, end - start).append(1, '\n');
    start = end + 1;
  }
  // The last entry has the highest index, so it alone decides the mode: index 100 is written as
  // 4=FILE under @1.
  const bool bank_mode = !entries.empty() && bank_of(entries.back().index) > 0;
  if (bank_mode) text += "#ex-pdx 1\n";
  // Starts at no real bank, so the first entry writes its '@' line even for bank 0.
  int bank = -1;
  for (const ListEntry& entry : entries) {
    if (bank_mode && bank_of(entry.index) != bank) {
      bank = bank_of(entry.index);
      text.append(1, '@').append(std::to_string(bank)).append(1, '\n');
    }
    const int note = bank_mode ? note_of(entry.index) : entry.index;
    text += std::to_string(note) + "=";
    if (needs_quotes(entry.file)) {
      text.append(1, '"').append(entry.file).append(1, '"');
    } else {
      text += entry.file;
    }
    for (const std::string& option : entry.options) text.append(1, ' ').append(option);
    text += '\n';
  }
  return text;
}

std::string rate_option(int rate) { return "rate=" + std::to_string(rate); }

}  // namespace voxkiln::pdx
