// Writes a PDX bank: the table of entries, then each distinct piece of data
// once, in the order of the lowest note that plays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace voxkiln::pdx {

// A note of the bank: its index (96 * bank + note) and the data it plays, an
// index into the list of data given with the notes. Notes that name the same
// data share it in the bank.
struct NoteSource {
  int index = 0;
  size_t data = 0;
};

// Where everything goes. Valid only when `error` is empty.
struct BankPlan {
  int banks = 0;                       // whole banks of 96 entries
  std::vector<uint32_t> data_offsets;  // per data item; 0 for data no note plays
  uint64_t total_bytes = 0;
  std::string error;     // why the bank cannot be written
  int error_index = -1;  // the note the error concerns, when it concerns one
};

// Lays out a bank for notes playing data of the given sizes, without any of
// the data itself. Refused: a note index outside 0..8255, an index given
// twice, a data index beyond `data_sizes`, data of 0 bytes (an entry of
// length 0 means an unused note), and a bank larger than the 32-bit offsets
// reach. The table has as many banks as the highest note needs (one for no
// notes at all).
BankPlan plan_bank(std::span<const NoteSource> notes, std::span<const uint64_t> data_sizes);

struct BankBytes {
  std::vector<uint8_t> bytes;
  std::string error;  // as BankPlan's; bytes empty when set
  int error_index = -1;
};

// The bank's bytes, laid out by plan_bank.
BankBytes write_bank(std::span<const NoteSource> notes, std::span<const std::vector<uint8_t>> data);

}  // namespace voxkiln::pdx
