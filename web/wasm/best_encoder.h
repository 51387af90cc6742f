// Best mode on the page: the source already resampled to the destination
// rate by the page's high-quality resampler (libsamplerate's best sinc
// converter, in JavaScript), brought to the chip's accumulator scale by the
// level settings, and encoded by the search encoder in pieces so that the
// page can show progress. The search's bytes do not depend on the pieces.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "trellis/search_encoder.h"
#include "wasm/encode_settings.h"

namespace voxkiln::web {

// Full scale 1.0 at 100 % volume fills the chip's accumulator, -2048..2047.
inline constexpr double kAccumulatorFullScale = 2048.0;

class BestEncoder {
 public:
  // `source_peak` is the largest magnitude of the source before resampling,
  // which --normalize brings to its level. Throws InputError for settings
  // the search refuses.
  BestEncoder(std::span<const float> resampled, double source_peak, const EncodeSettings& settings);

  // Encodes up to `samples` more samples; true once all are encoded and the
  // search has finished.
  bool step(int64_t samples);

  Progress progress() const { return {next_, static_cast<int64_t>(resampled_.size())}; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  trellis::SearchEncoder search_;
  std::vector<float> resampled_;
  std::vector<float> piece_;
  std::vector<uint8_t> bytes_;
  float scale_ = 1.0f;
  int64_t next_ = 0;
  bool finished_ = false;
};

// The search options of `settings`, or InputError naming what is wrong.
trellis::SearchOptions search_options(const EncodeSettings& settings);

}  // namespace voxkiln::web
