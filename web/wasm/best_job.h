// Best mode on the page. The command line's pipeline is DC high-pass, level,
// libsoxr, search; browsers have no libsoxr, so the page resamples first
// (libsamplerate's best sinc converter, in JavaScript: the same signal then
// serves as the figures' reference) and runs best mode's own pipeline
// (best/best_encoder.h) on the result with no converter of its own: its
// cleaning, DC high-pass and level at the destination rate (both stages
// being linear, the order changes nothing audible), then its search, fed in
// pieces so that the page can show progress. The settings become best mode's
// options by the rules both front ends share (settings/encode_settings.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "best/best_encoder.h"
#include "settings/encode_settings.h"
#include "wasm/progress.h"

namespace voxkiln::web {

class BestJob {
 public:
  // `resampled` is the source at the destination rate, full scale 1.0;
  // `source_peak` the largest magnitude of the source before resampling,
  // which normalisation brings to its level. Throws InputError for settings
  // best mode refuses.
  BestJob(std::span<const float> resampled, int32_t source_rate, double source_peak,
          const settings::EncodeSettings& settings);

  // Encodes up to `samples` more samples; true once all are encoded and the
  // search has finished.
  bool step(int64_t samples);

  Progress progress() const { return {next_, static_cast<int64_t>(resampled_.size())}; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  best::BestEncoder encoder_;
  std::vector<float> resampled_;
  std::vector<uint8_t> bytes_;
  int64_t next_ = 0;
  bool finished_ = false;
};

}  // namespace voxkiln::web
