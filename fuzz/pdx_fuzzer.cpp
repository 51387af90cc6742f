// Fuzz target: any bytes as a PDX bank, as a PDX list and as an MDX song.
//
// As a bank, read_bank must list only what lies within the bytes, and what
// it lists as readable must make a bank again: written by write_bank (shared
// data shared) and read back, it gives the same notes playing the same bytes
// and no problem at all.
//
// As a list, parse_list (with file look-ups answered from the name alone, so
// that every input looks up the same way each time) must define each note
// once and in range, with problems on real lines. What it defines, written
// back by write_list and parsed again, gives the same notes and names.
//
// Besides what the sanitizers see, a broken promise stops the run as a
// finding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdx/bank_format.h"
#include "pdx/bank_identity.h"
#include "pdx/bank_reader.h"
#include "pdx/bank_writer.h"
#include "pdx/list_parser.h"
#include "pdx/list_writer.h"
#include "pdx/mdx_song.h"

namespace {

namespace pdx = voxkiln::pdx;

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "pdx contract broken: %s\n", what.c_str());
  std::abort();
}

// Banks whose readable data add up to more than this are not written again:
// overlapping entries can make the sum many times the input.
constexpr uint64_t kMaxRewrittenBytes = 1 << 20;

void check_bank(std::span<const uint8_t> bytes) {
  const pdx::BankReading reading = pdx::read_bank(bytes);
  // A file that is named as something else than a bank says what it is.
  const pdx::FileIdentity identity = pdx::identify_bank(bytes, bytes.size(), reading);
  if ((identity.kind == pdx::FileKind::kBank) != identity.what.empty()) finding("identity without words");
  if (reading.entries < 0 || reading.entries > pdx::kMaxNotes) finding("entry count");
  if (uint64_t{pdx::kEntryBytes} * static_cast<uint64_t>(reading.entries) > bytes.size()) {
    finding("entries read beyond the file");
  }
  int previous = -1;
  uint64_t rewritten = 0;
  for (const pdx::BankNote& note : reading.notes) {
    if (note.index <= previous || note.index >= reading.entries) finding("note index order");
    previous = note.index;
    if (note.length == 0) finding("unused entry listed as a note");
    const bool within = uint64_t{note.offset} + note.length <= bytes.size();
    if (note.readable != within) finding("readable flag of entry " + std::to_string(note.index));
    if (pdx::note_data(bytes, note).size() != (within ? note.length : 0)) finding("note_data size");
    if (note.shares_with >= note.index) finding("shares_with a later note");
    if (note.shares_with < 0 && note.readable) rewritten += note.length;
  }
  for (const pdx::BankProblem& problem : reading.problems) {
    if (problem.index < -1 || problem.index >= reading.entries || problem.text.empty()) finding("problem entry");
  }
  // At most two problems for the table and three for each entry (data inside
  // the table, past the end and overlapping).
  if (reading.problems.size() > 2 + 3 * static_cast<size_t>(reading.entries)) finding("problem count");
  if (rewritten > kMaxRewrittenBytes) return;

  // The readable notes as a bank of their own.
  std::vector<std::vector<uint8_t>> data;
  std::vector<pdx::NoteSource> notes;
  std::map<int, size_t> data_of_note;
  for (const pdx::BankNote& note : reading.notes) {
    if (!note.readable) continue;
    const auto first = note.shares_with >= 0 ? data_of_note.find(note.shares_with) : data_of_note.end();
    if (first != data_of_note.end()) {
      notes.push_back({note.index, first->second});
    } else {
      const auto played = pdx::note_data(bytes, note);
      data.emplace_back(played.begin(), played.end());
      notes.push_back({note.index, data.size() - 1});
    }
    data_of_note[note.index] = notes.back().data;
  }
  const pdx::BankBytes bank = pdx::write_bank(notes, data);
  if (!bank.error.empty()) finding("readable notes not written again: " + bank.error);
  const pdx::BankReading again = pdx::read_bank(bank.bytes);
  if (!again.problems.empty()) finding("rewritten bank: " + again.problems.front().text);
  if (again.notes.size() != notes.size()) finding("rewritten bank: note count");
  for (size_t i = 0; i < notes.size(); ++i) {
    const auto played = pdx::note_data(bank.bytes, again.notes[i]);
    const std::vector<uint8_t>& want = data[notes[i].data];
    if (again.notes[i].index != notes[i].index || !std::equal(played.begin(), played.end(), want.begin(), want.end())) {
      finding("rewritten bank: entry " + std::to_string(notes[i].index));
    }
  }
}

// A file "exists" when the last byte of its name is even: every kind of
// look-up (found at once, found as .PCM, not found) happens, the same way for
// the same name each time.
bool name_exists(const std::string& path) {
  return !path.empty() && static_cast<unsigned char>(path.back()) % 2 == 0;
}

void check_list(std::string_view text) {
  const pdx::ParsedList list = pdx::parse_list(text, "lists", name_exists);
  // Lines end in LF, CR LF or CR alone.
  size_t lines = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++lines;
  }
  std::vector<bool> defined(pdx::kMaxNotes, false);
  int previous_line = 0;
  std::vector<pdx::ListEntry> entries;
  for (const pdx::ListDefinition& definition : list.definitions) {
    if (definition.index < 0 || definition.index >= pdx::kMaxNotes) finding("note index out of range");
    if (defined[static_cast<size_t>(definition.index)]) finding("note defined twice");
    defined[static_cast<size_t>(definition.index)] = true;
    if (definition.line <= previous_line || static_cast<size_t>(definition.line) > lines) finding("definition line");
    previous_line = definition.line;
    if (definition.written.empty() || !name_exists(definition.path)) finding("definition's file");
    entries.push_back({definition.index, definition.written});
  }
  previous_line = 0;
  for (const pdx::ListProblem& problem : list.problems) {
    if (problem.line < previous_line || problem.line < 1 || static_cast<size_t>(problem.line) > lines ||
        problem.text.empty()) {
      finding("problem line");
    }
    previous_line = problem.line;
  }

  std::string error;
  const std::string written = pdx::write_list(entries, "written again", error);
  // Names a list cannot hold (a double quote, a line break) stay unwritten.
  if (!error.empty()) return;
  const pdx::ParsedList again = pdx::parse_list(written, "", [](const std::string&) { return true; });
  if (!again.problems.empty()) finding("list written again: " + again.problems.front().text);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
  if (again.definitions.size() != entries.size()) finding("list written again: definition count");
  for (size_t i = 0; i < entries.size(); ++i) {
    if (again.definitions[i].index != entries[i].index || again.definitions[i].written != entries[i].file) {
      finding("list written again: " + entries[i].file);
    }
  }
}

}  // namespace

// As an MDX song, read_mdx must end (its walk is bounded) and list only
// notes a bank can hold, each once, in order, with a rate and a pan.
void check_song(std::span<const uint8_t> bytes) {
  const pdx::MdxSong song = pdx::read_mdx(bytes);
  if (!song.error.empty()) return;
  if (song.tracks != 9 && song.tracks != 16) finding("song track count");
  int previous = -1;
  for (const pdx::PlayedNote& note : song.played) {
    if (note.index <= previous || note.index >= pdx::kMaxNotes) finding("played note index");
    if (note.rates == 0 || note.pans == 0) finding("played note without rate or pan");
    previous = note.index;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_bank({data, size});
  check_song({data, size});
  check_list({reinterpret_cast<const char*>(data), size});
  return 0;
}
