// Each chip's row decodes as the chip's own rules (tests/support's decoders,
// written apart from the engine's tables), and best mode's search for a
// chip's decoder makes bytes that play on it as the search intended, with
// no wrap of the ADPCM-A's accumulator ever.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/chip_decoders.h"
#include "chips/chip.h"
#include "codec/adpcm.h"
#include "models/decoder_model.h"
#include "trellis/search_encoder.h"

namespace {

using namespace voxkiln;
using chips::Chip;

std::vector<int32_t> reference(Chip chip, std::span<const uint8_t> bytes) {
  return chip == Chip::kMsm6295 ? chip_decoders::msm6295(bytes) : chip_decoders::adpcma(bytes);
}

// The chip's row: its bytes in its nibble order, decoded by its model.
std::vector<int32_t> by_row(Chip chip, std::vector<uint8_t> bytes) {
  const chips::ChipRow& row = chips::row(chip);
  convert_nibble_order(bytes, row.nibble_order);
  models::ModelState state = models::start_state(row.decoder);
  std::vector<int32_t> out;
  models::decode_to_accumulators(row.decoder, bytes, state, out);
  return out;
}

struct Fixture {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<Fixture> fixtures() {
  std::vector<Fixture> list = {
      {"rising to the top", std::vector<uint8_t>(40, 0x77)},
      {"falling to the bottom", std::vector<uint8_t>(40, 0xFF)},
      {"up then down", {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x0F, 0xF0, 0x88, 0x00, 0x34, 0xBC}},
      {"every code from every side", {}},
  };
  uint32_t seed = 12345;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 1103515245u + 12345u;
    list.back().bytes.push_back(static_cast<uint8_t>(seed >> 16));
  }
  return list;
}

TEST(ChipDecoders, TheStepFormulaGivesTheFamilysTable) {
  for (int n = 0; n < kStepSizeCount; ++n) EXPECT_EQ(chip_decoders::step_sizes()[n], StepSizeTable[n]) << n;
}

TEST(ChipDecoders, EachChipsRowDecodesAsTheChip) {
  for (const Chip chip : {Chip::kMsm6295, Chip::kYm2610AdpcmA}) {
    for (const Fixture& f : fixtures()) {
      EXPECT_EQ(by_row(chip, f.bytes), reference(chip, f.bytes)) << chips::row(chip).name << ": " << f.name;
    }
  }
}

// The fixtures reach what sets the chips apart: at the top the MSM6295
// holds 2047, the ADPCM-A comes back from the bottom.
TEST(ChipDecoders, TheMsm6295SaturatesWhereTheAdpcmAWraps) {
  const std::vector<uint8_t> rising(40, 0x77);
  const std::vector<int32_t> held = reference(Chip::kMsm6295, rising);
  EXPECT_EQ(held.back(), 2047);
  int64_t wraps = 0;
  const std::vector<int32_t> wrapped = chip_decoders::adpcma(rising, &wraps);
  EXPECT_GT(wraps, 0);
  EXPECT_NE(wrapped.back(), 2047);
}

struct Target {
  const char* name;
  double amplitude;  // in accumulator units; beyond 2048 the source is clipped
  bool square;
  double min_snr_db;  // against the target held to the range
};

TEST(ChipSearch, BestModeForEachChipPlaysOnItAsSearchedAndNeverWraps) {
  // A square's edges (a 4094 jump every 20 samples) are more than the
  // codes can follow; the sines are not.
  const Target kTargets[] = {{"sine at half scale", 1024, false, 15},
                             {"sine at full scale", 2047, false, 15},
                             {"square far beyond full scale", 6000, true, 5}};
  for (const Chip chip : {Chip::kMsm6295, Chip::kYm2610AdpcmA}) {
    const chips::ChipRow& row = chips::row(chip);
    for (const Target& t : kTargets) {
      for (const bool use_clamp : {false, true}) {
        SCOPED_TRACE(std::string(row.name) + ": " + t.name + (use_clamp ? ", clamp allowed" : ""));
        std::vector<float> targets(6000);
        for (size_t i = 0; i < targets.size(); ++i) {
          const double s = std::sin(2 * std::numbers::pi * static_cast<double>(i) / 40.0);
          targets[i] = static_cast<float>(t.square ? (s >= 0 ? t.amplitude : -t.amplitude) : t.amplitude * s);
        }
        trellis::SearchOptions options;
        options.model = row.decoder;
        options.use_clamp = use_clamp;
        trellis::SearchEncoder encoder(options);
        std::vector<uint8_t> bytes;
        std::vector<int32_t> searched;
        encoder.set_reconstruction(&searched);
        encoder.push(targets, bytes);
        encoder.finish(bytes);
        convert_nibble_order(bytes, row.nibble_order);  // as the chip reads them
        int64_t wraps = 0;
        const std::vector<int32_t> played =
            chip == Chip::kMsm6295 ? chip_decoders::msm6295(bytes) : chip_decoders::adpcma(bytes, &wraps);
        EXPECT_EQ(played, searched);
        EXPECT_EQ(wraps, 0);
        double error = 0, signal = 0;
        for (size_t i = 0; i < targets.size(); ++i) {
          const double wanted = std::clamp<double>(targets[i], -2048, 2047);
          error += (played[i] - wanted) * (played[i] - wanted);
          signal += wanted * wanted;
        }
        EXPECT_GT(10 * std::log10(signal / error), t.min_snr_db);
      }
    }
  }
}

}  // namespace
