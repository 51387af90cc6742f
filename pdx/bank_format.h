// The PDX sample bank: a table of 8-byte entries at the start of the file,
// one per note, then the ADPCM data the entries point at.
//
// An entry is the byte offset of a note's data from the start of the file,
// then its length in bytes, both unsigned 32-bit big-endian (the X68000 is
// big-endian). The table holds whole banks of 96 notes; note n of bank b is
// entry 96 * b + n, called the note's index here. An unused note is offset 0,
// length 0. Several entries may point at the same data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace voxkiln::pdx {

inline constexpr int kNotesPerBank = 96;
// Banks 0..85: the list format's bank numbers, and 96 * 86 = 8256 notes in
// direct mode.
inline constexpr int kMaxBanks = 86;
inline constexpr int kMaxNotes = kNotesPerBank * kMaxBanks;

inline constexpr size_t kEntryBytes = 8;
inline constexpr size_t kBankTableBytes = kEntryBytes * kNotesPerBank;
inline constexpr size_t kMaxTableBytes = kEntryBytes * kMaxNotes;

// Every offset, and the end of every note's data, is a 32-bit value, so no
// bank is larger than this.
inline constexpr uint64_t kMaxBankBytes = UINT32_MAX;

// The four bytes at `bytes` as an unsigned big-endian value.
constexpr uint32_t load_be32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
}

constexpr void store_be32(uint8_t* bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value >> 24);
  bytes[1] = static_cast<uint8_t>(value >> 16);
  bytes[2] = static_cast<uint8_t>(value >> 8);
  bytes[3] = static_cast<uint8_t>(value);
}

constexpr int bank_of(int index) { return index / kNotesPerBank; }
constexpr int note_of(int index) { return index % kNotesPerBank; }
constexpr int note_index(int bank, int note) { return bank * kNotesPerBank + note; }

// Banks needed for a highest note index (at least one bank).
constexpr int banks_for(int highest_index) { return highest_index < 0 ? 1 : highest_index / kNotesPerBank + 1; }

// "bank 1 note 5 (entry 101)": how messages name an entry.
inline std::string entry_name(int index) {
  return "bank " + std::to_string(bank_of(index)) + " note " + std::to_string(note_of(index)) + " (entry " +
         std::to_string(index) + ")";
}

}  // namespace voxkiln::pdx
