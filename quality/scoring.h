// How the quality study scores a decoded stream: against the reference after
// the best gain and delay (within +-64 samples), the SNR over the whole band
// and below 0.48 of half the rate (both signals through a 511-tap
// windowed-sinc low-pass there); both leave out sub-audio below 20 Hz (the
// report's zero-phase high-pass on both signals), so that a DC offset best
// mode removes on purpose is no error. Beside them, over the whole band, the
// noise-to-mask ratio of the error (report/noise_to_mask.h), the chip's full scale
// taken as 96 dB SPL. Shared by best_quality and
// plain_trellis (bench/best), so that their figures compare.
#pragma once

#include <cstdint>
#include <vector>

namespace voxkiln::quality {

struct Score {
  double whole_db = 0;
  double in_band_db = 0;
  double nmr_db = 0;
  double disturbed_share = 0;  // of the noise-to-mask ratio's frames, 0 to 1
};

// `decoded` (accumulator values) against `reference` (accumulator units),
// both at `rate`.
Score score(const std::vector<float>& reference, const std::vector<int32_t>& decoded, double rate);

// The chip model's accumulator values for `bytes`, from its reset state.
std::vector<int32_t> decode_chip(const std::vector<uint8_t>& bytes);

}  // namespace voxkiln::quality
