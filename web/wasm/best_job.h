// Best mode on the page: the command line's own pipeline (best/hq_best.h:
// cleaning, DC high-pass, level, libsoxr, search) on the source at its own
// rate, fed in pieces so that the page can show progress. The settings
// become best mode's options by the rules both front ends share
// (settings/encode_settings.h).
#pragma once

#include <cstdint>
#include <vector>

#include "best/best_encoder.h"
#include "settings/encode_settings.h"
#include "wasm/progress.h"

namespace voxkiln::web {

class BestJob {
 public:
  // `source` holds the down-mixed source at `source_rate`, full scale 1.0,
  // taken over without a copy; `source_peak` is its largest magnitude,
  // which normalisation brings to its level. Throws InputError for settings
  // best mode refuses.
  BestJob(std::vector<float>&& source, int32_t source_rate, double source_peak,
          const settings::EncodeSettings& settings);

  // Encodes up to `samples` more source samples; true once all are encoded
  // and the search has finished.
  bool step(int64_t samples);

  Progress progress() const { return {next_, static_cast<int64_t>(source_.size())}; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<float> source_;
  best::BestEncoder encoder_;
  std::vector<uint8_t> bytes_;
  int64_t next_ = 0;
  bool finished_ = false;
};

}  // namespace voxkiln::web
