// The chips of the OKI ADPCM family voxkiln writes for, as rows of plain
// data: each chip's decoder (a row of the decoder models' table), the order
// of the two codes in a byte, how its rate follows from its clock, and how
// its sample memory is laid out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/adpcm.h"
#include "models/decoder_model.h"

namespace voxkiln::chips {

enum class Chip : uint8_t {
  kMsm6258,      // the X68000's: its rates are the X68000's five (codec/chip_rates.h)
  kMsm6295,      // arcade boards: clock / 132 or clock / 165 (pin 7), a 256 KiB phrase ROM
  kYm2610AdpcmA, // the Neo Geo's ADPCM-A channels: 8 MHz / 432, a ROM in 256-byte units
};

// How sample memory is laid out.
enum class Layout : uint8_t {
  kFiles,        // plain files and PDX banks (the X68000)
  kPhraseTable,  // a table of 8-byte phrase entries at 0, then the data
  kBlocks,       // samples in whole blocks, addressed in blocks, none across a bank
};

struct ChipRow {
  Chip chip;
  std::string_view name;     // as --chip takes it
  std::string_view title;    // for messages and info ("MSM6295 ADPCM")
  models::DecoderModel decoder;
  NibbleOrder nibble_order;
  // The rate: clock / divider. A chip with a free clock (--clock) has a
  // default; the MSM6258's rates are the X68000's table instead (clock 0).
  double default_clock;
  bool clock_free;
  std::array<int32_t, 2> dividers;  // the first is the default; 0: none
  // Memory.
  Layout layout;
  int64_t capacity;       // bytes of sample memory (0: no limit)
  int32_t entries;        // phrase table: the entries it holds (phrases 1..entries-1)
  int32_t entry_bytes;    // phrase table: the size of one entry
  int32_t block;          // blocks: bytes a unit, and the padding granule
  int64_t bank;           // blocks: no sample may cross a multiple of this
  uint8_t padding;        // the byte that fills what a sample leaves of its last block
};

inline constexpr ChipRow kChipRows[] = {
    {Chip::kMsm6258, "msm6258", "MSM6258 ADPCM", models::DecoderModel::kChip, NibbleOrder::kLowFirst, 0, false,
     {0, 0}, Layout::kFiles, 0, 0, 0, 0, 0, 0},
    {Chip::kMsm6295, "msm6295", "MSM6295 ADPCM", models::DecoderModel::kChip, NibbleOrder::kHighFirst, 1'000'000,
     true, {132, 165}, Layout::kPhraseTable, 256 * 1024, 128, 8, 0, 0, 0},
    {Chip::kYm2610AdpcmA, "ym2610-adpcma", "YM2610 ADPCM-A", models::DecoderModel::kAdpcmA,
     NibbleOrder::kHighFirst, 8'000'000, false, {432, 0}, Layout::kBlocks, 16 * 1024 * 1024, 0, 0, 256,
     1024 * 1024, 0x80},
};

inline constexpr size_t kChipCount = std::size(kChipRows);

constexpr const ChipRow& row(Chip chip) { return kChipRows[static_cast<size_t>(chip)]; }

static_assert([] {
  for (size_t i = 0; i < kChipCount; ++i) {
    if (static_cast<size_t>(kChipRows[i].chip) != i) return false;
  }
  return true;
}());

std::optional<Chip> parse_chip(std::string_view name);
// "msm6258, msm6295 or ym2610-adpcma".
std::string chip_names_listed();

// A chip's clock and divider as a user sets them, and the rate they give.
struct ChipTiming {
  double clock = 0;     // Hz; 0 for the MSM6258
  int32_t divider = 0;  // 0 for the MSM6258
  // The rate in whole hertz, as the encoders take it.
  int32_t hz() const;
  double exact() const { return divider > 0 ? clock / divider : 0; }
};

// The timing of `chip` from its options: the clock (its default unless
// given), the divider (given, else the one whose rate is nearest `wanted`
// when given, else the default). The MSM6258's is empty: its rate is -r's.
// An empty string on success, else what is wrong.
std::string chip_timing(Chip chip, std::optional<double> clock, std::optional<int32_t> divider,
                        std::optional<int32_t> wanted, ChipTiming& timing);

}  // namespace voxkiln::chips
