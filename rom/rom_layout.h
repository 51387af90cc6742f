// Sample ROMs of the ADPCM family's other chips, laid out as their chips
// address them (chips/chip.h's rows):
//
// - a phrase table (MSM6295): at 0, one 8-byte entry per phrase number
//   (entry 0 unused): a 3-byte big-endian start address, a 3-byte
//   big-endian end address (inclusive) and 2 spare bytes; the data after
//   the table. Phrases 1..127, the whole ROM within 256 KiB; phrases with
//   identical data share it.
// - blocks (YM2610 ADPCM-A): each sample padded with 0x80 to whole 256-byte
//   blocks and placed so that none crosses a 1 MiB boundary, wasting least;
//   the addresses (start and end block, inclusive) go in a map beside the
//   ROM, as a C header and as assembler definitions.
//
// Bytes in, bytes out: the file system stays with the callers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "chips/chip.h"

namespace voxkiln::rom {

struct RomSample {
  int number = 0;       // the phrase or sample number of the list
  std::string name;     // the sample's name in the map (an identifier)
  std::vector<uint8_t> bytes;
};

// Where a sample lies in the ROM, in bytes, both ends included.
struct RomEntry {
  int number = 0;
  std::string name;
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t length() const { return end - start + 1; }
};

struct RomImage {
  std::vector<uint8_t> bytes;
  std::vector<RomEntry> entries;  // by number
  std::string error;              // empty when the ROM was laid out
  int error_number = -1;          // the sample the error names, -1 for none
};

// The ROM of `samples` (numbers distinct, each with data) for `chip`.
RomImage build_rom(chips::Chip chip, std::span<const RomSample> samples);

// A phrase table read back. The table's entries that name data, and what
// is wrong with the ROM or an entry (an error: no table to read at all).
struct PhraseTable {
  std::vector<RomEntry> entries;
  std::vector<std::string> problems;
  std::string error;
};

PhraseTable read_phrase_table(std::span<const uint8_t> rom);

// The map beside a blocks ROM: "#define PREFIX_NAME_START 0x0000" lines of
// the C header, read back (every other line ignored). Each entry's
// addresses in bytes; problems name the lines or samples that do not fit
// `rom_size` bytes or cross a bank.
struct BlockMap {
  std::vector<RomEntry> entries;
  std::vector<std::string> problems;
};

BlockMap read_block_map(std::string_view header, uint64_t rom_size);

// The map of a blocks ROM as a C header and as assembler definitions
// ("NAME_START equ $0000"), start and end in blocks; `rom` names the ROM.
std::string c_header(std::span<const RomEntry> entries, const std::string& rom);
std::string assembler_definitions(std::span<const RomEntry> entries, const std::string& rom);

// A sample's name as an identifier of both languages: letters and digits
// upper case, anything else '_', a leading digit preceded by 'S'.
std::string identifier(std::string_view name);

}  // namespace voxkiln::rom
