// The page's encoder settings, named and defaulted as `voxkiln encode`'s
// options are (rate, volume, gain, normalise, mode, effort, model, shape,
// headroom).
#pragma once

#include <cstdint>

#include "cli/encoders/level.h"
#include "models/decoder_model.h"
#include "trellis/search_options.h"

namespace voxkiln::web {

enum class Mode : uint8_t { kBest, kSeed };

struct EncodeSettings {
  Mode mode = Mode::kBest;
  int32_t rate = 15625;          // destination, Hz
  int32_t volume = 256;          // 256 = 100 %
  cli::LevelSettings level;      // gain_db, normalize
  int effort = trellis::kDefaultEffort;
  models::DecoderModel model = models::DecoderModel::kChip;
  double shape_strength = 0.0;   // 0: off
  double headroom_db = 0.0;
};

// Where each step of a conversion stands, for the page's progress bar.
struct Progress {
  int64_t done = 0;
  int64_t total = 0;
};

}  // namespace voxkiln::web
