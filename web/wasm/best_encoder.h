// Best mode on the page: the command line's own pipeline (best/best_encoder.h:
// cleaning, DC high-pass, level, libsoxr, search) on the source at its own
// rate, fed in pieces so that the page can show progress. Options are
// checked and turned into the pipeline's by best mode's own rules
// (best/best_options.h).
#pragma once

#include <cstdint>
#include <vector>

#include "best/best_encoder.h"
#include "wasm/encode_settings.h"

namespace voxkiln::web {

class BestEncoder {
 public:
  // `source` holds the down-mixed source at `source_rate`, full scale 1.0,
  // taken over without a copy; `source_peak` is its largest magnitude,
  // which normalisation brings to its level. Throws InputError for
  // settings best mode refuses.
  BestEncoder(std::vector<float>&& source, int32_t source_rate, double source_peak, const EncodeSettings& settings);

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

// Best mode's options for `settings`, checked: InputError says what is wrong.
best::BestOptions best_options(int32_t source_rate, double source_peak, const EncodeSettings& settings);

}  // namespace voxkiln::web
