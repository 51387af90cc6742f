// Levels of a decoded stream in its decoder's own accumulator units: peak,
// how often it sits at the model's limits, and its DC offset.
#pragma once

#include <cstdint>
#include <span>

#include "models/decoder_model.h"

namespace voxkiln::report {

struct LevelFigures {
  int32_t peak = 0;               // largest magnitude, accumulator units
  int64_t at_min = 0;             // samples at the model's lower limit (or, without a clamp, below)
  int64_t at_max = 0;             // samples at the model's upper limit (or above)
  double dc_whole = 0.0;          // mean, accumulator units
  double dc_worst_window = 0.0;   // mean of the window whose mean is largest in magnitude
  int64_t worst_window_start = 0; // its first sample
};

// `window` samples for the worst-window DC (one second at the stream's rate);
// a stream shorter than that is one window.
LevelFigures measure_levels(std::span<const int32_t> accumulators, models::ModelLimits limits,
                            int64_t window);

}  // namespace voxkiln::report
