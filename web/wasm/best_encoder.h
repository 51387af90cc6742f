// Best mode on the page. The command line's pipeline is DC high-pass, level,
// libsoxr, search; browsers have no libsoxr, so the page resamples first
// (libsamplerate's best sinc converter, in JavaScript: the same signal then
// serves as the figures' reference) and runs best mode's own stages on the
// result here at the destination rate: its cleaning, DC high-pass and level
// (best/sample_level.h; the high-pass at the destination rate, both stages
// being linear, so the order changes nothing audible), then its search, fed
// in pieces so that the page can show progress. Options are checked and
// turned into the search's by best mode's own rules (best/best_options.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "best/best_options.h"
#include "best/sample_level.h"
#include "trellis/search_encoder.h"
#include "wasm/encode_settings.h"

namespace voxkiln::web {

class BestEncoder {
 public:
  // `resampled` is the source at the destination rate, full scale 1.0;
  // `source_peak` the largest magnitude of the source before resampling,
  // which normalisation brings to its level. Throws InputError for settings
  // best mode refuses.
  BestEncoder(std::span<const float> resampled, int32_t source_rate, double source_peak,
              const EncodeSettings& settings);

  // Encodes up to `samples` more samples; true once all are encoded and the
  // search has finished.
  bool step(int64_t samples);

  Progress progress() const { return {next_, static_cast<int64_t>(resampled_.size())}; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  best::BestOptions options_;
  best::SampleLevel level_;
  trellis::SearchEncoder search_;
  std::vector<float> resampled_;
  std::vector<float> targets_;
  std::vector<uint8_t> bytes_;
  int64_t next_ = 0;
  bool finished_ = false;
};

// Best mode's options for `settings`, checked: InputError says what is wrong.
best::BestOptions best_options(int32_t source_rate, double source_peak, const EncodeSettings& settings);

}  // namespace voxkiln::web
