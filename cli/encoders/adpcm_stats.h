// Figures of an ADPCM file as the chip plays it: the accumulator's peak, how
// often it sits at its limits, and its mean (the DC offset).
#pragma once

#include <cstdint>
#include <span>

namespace voxkiln::cli {

struct AdpcmStats {
  int64_t samples = 0;
  int32_t peak = 0;         // the largest accumulator magnitude, 0..2048
  int64_t limit_hits = 0;   // samples with the accumulator at -2048 or 2047
  double dc_offset = 0.0;   // the accumulator's mean
};

AdpcmStats adpcm_stats(std::span<const uint8_t> bytes);

}  // namespace voxkiln::cli
