// Reads the table of a PDX bank from its bytes without trusting any of them:
// every problem of the table is reported, and what lies safely within the
// file is still listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace voxkiln::pdx {

// A used note (length above 0) as its table entry gives it.
struct BankNote {
  int index = 0;  // 96 * bank + note
  uint32_t offset = 0;
  uint32_t length = 0;
  // The data lies wholly within the file; only then may it be read.
  bool readable = false;
  // The lowest index whose entry has exactly the same offset and length, when
  // that is another note: this one shares its data. -1 otherwise.
  int shares_with = -1;
};

enum class BankProblemKind {
  kTruncated,            // the file ends inside the table
  kPartialEntry,         // the table's bytes are not a whole number of entries
  kPartialBank,          // the table's entries are not a whole number of banks
  kTableTooLong,         // the data starts after the table of 86 banks
  kOffsetWithoutLength,  // an entry with an offset but length 0
  kDataInTable,          // a note's data starts inside the table
  kBeyondFile,           // a note's data runs past the end of the file
  kOverlap,              // two notes' data overlap without being the same
};

struct BankProblem {
  BankProblemKind kind;
  int index = -1;  // the entry concerned; -1 for the table as a whole
  int other = -1;  // kOverlap: the entry whose data it overlaps
  std::string text;  // what is wrong, for a person, naming the entry
};

struct BankReading {
  int entries = 0;  // entries of the table that were read
  int banks = 0;    // banks those entries reach into
  std::vector<BankNote> notes;  // used notes, by index
  std::vector<BankProblem> problems;  // table problems first, then by entry
};

// Reads the table at the start of `bytes` (the whole file).
//
// The table's length is not stored: it ends where the lowest data offset
// starts (data follows the table), read entry by entry so that an entry
// never extends the table past data seen before it. Without any data the
// whole file is table, up to 86 banks. Entries are read only while they lie
// wholly within the file and before the data.
//
// Every used note is listed, readable or not; only readable notes may be
// passed to note_data. The result depends on the bytes alone.
BankReading read_bank(std::span<const uint8_t> bytes);

// The same from the file's first bytes alone (at least its first
// kMaxTableBytes, or the whole file when it is shorter) and its length: what
// a listing needs, without the data.
BankReading read_bank(std::span<const uint8_t> head, uint64_t file_bytes);

// The data of a readable note of `bytes` (as given to read_bank); empty for a
// note that is not readable.
std::span<const uint8_t> note_data(std::span<const uint8_t> bytes, const BankNote& note);

}  // namespace voxkiln::pdx
