// Levels of a decoded stream in its decoder's own accumulator units: peak,
// how often it sits at the model's limits, and its DC offset.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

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

// The same figures from a stream given a block at a time, keeping only the
// last window: `length` is the stream's whole length, which sets the window
// of a short stream. The figures are measure_levels' on the whole stream.
class LevelMeter {
 public:
  LevelMeter(models::ModelLimits limits, int64_t window, int64_t length);
  void add(std::span<const int32_t> block);
  const LevelFigures& figures() const { return figures_; }

 private:
  models::ModelLimits limits_;
  int64_t window_;
  std::vector<int32_t> last_;  // the last window's values, by index modulo window_
  size_t slot_ = 0;             // count_ modulo window_: where the next value goes
  int64_t count_ = 0;
  int64_t total_ = 0;
  int64_t window_sum_ = 0;
  int64_t worst_sum_ = 0;
  LevelFigures figures_;
};

}  // namespace voxkiln::report
