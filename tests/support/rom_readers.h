// Readers of the sample ROMs written for the tests from the chips'
// published layouts, apart from the project's own: the MSM6295's phrase
// table (at 8 * n for phrase n, 1..127: start and inclusive end, 3 bytes
// big-endian each, then 2 spare bytes), and a YM2610 ADPCM-A sample's
// bytes from its start and end in 256-byte units (both included).
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace rom_readers {

// Each phrase whose entry is not all zeros: its data, by number.
inline std::map<int, std::vector<uint8_t>> msm6295_phrases(std::span<const uint8_t> rom) {
  std::map<int, std::vector<uint8_t>> phrases;
  for (int n = 1; n <= 127 && 8u * n + 6 <= rom.size(); ++n) {
    const uint8_t* e = rom.data() + 8 * n;
    const uint32_t start = uint32_t{e[0]} << 16 | uint32_t{e[1]} << 8 | e[2];
    const uint32_t end = uint32_t{e[3]} << 16 | uint32_t{e[4]} << 8 | e[5];
    if (start == 0 && end == 0) continue;
    if (end < start || end >= rom.size()) continue;
    phrases[n].assign(rom.begin() + start, rom.begin() + end + 1);
  }
  return phrases;
}

inline std::vector<uint8_t> adpcma_sample(std::span<const uint8_t> rom, uint32_t start_unit, uint32_t end_unit) {
  const size_t first = size_t{start_unit} * 256;
  const size_t last = size_t{end_unit} * 256 + 255;
  return {rom.begin() + static_cast<std::ptrdiff_t>(first), rom.begin() + static_cast<std::ptrdiff_t>(last) + 1};
}

}  // namespace rom_readers
