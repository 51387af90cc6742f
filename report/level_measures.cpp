/*
 * Gathers peak, limit counts and means in one pass over the values. A ring of the last window
 * feeds a sliding sum, and all sums live on between add() calls, so a stream may be cut into
 * blocks anywhere; measure_levels() passes it as one.
 */
#include "level_measures.h"

#include <algorithm>
#include <cstdlib>

namespace voxkiln::report {

// A window of 8000 on a stream of 5000 becomes 5000. The lower bound of 1 keeps the ring from
// being empty, as add() indexes it at once.
LevelMeter::LevelMeter(models::ModelLimits limits, int64_t window, int64_t length)
    : limits_(limits), window_(std::clamp<int64_t>(window, 1, std::max<int64_t>(1, length))) {
  last_.resize(static_cast<size_t>(window_));
}

// Integer running sums: exact on any length (2047 * 2^40 fits easily), so
// the window means do not drift.
void LevelMeter::add(std::span<const int32_t> block) {
  for (const int32_t value : block) {
    figures_.peak = std::max(figures_.peak, std::abs(value));
    figures_.at_min += value <= limits_.min;
    figures_.at_max += value >= limits_.max;
    total_ += value;
    int32_t& slot = last_[slot_];
    window_sum_ += value;
    // Once the ring is full, the slot still holds the value leaving the window, so it is
    // subtracted before being overwritten: with a window of 3, the values 5, 1, 2, 4 give 8, then
    // 8 + 4 - 5 = 7.
    if (count_ >= window_) window_sum_ -= slot;
    slot = value;
    if (++slot_ == last_.size()) slot_ = 0;
    ++count_;
    const int64_t start = count_ - window_;
    // The first full window is taken whatever its sum; after that only a strictly larger magnitude
    // replaces it, so the earliest of equals stays.
    if (start == 0 || (start > 0 && std::llabs(window_sum_) > std::llabs(worst_sum_))) {
      worst_sum_ = window_sum_;
      figures_.worst_window_start = start;
    }
  }
  // Without values there is no mean, and the division below would be by zero.
  if (count_ == 0) return;
  figures_.dc_whole = static_cast<double>(total_) / static_cast<double>(count_);
  figures_.dc_worst_window = static_cast<double>(worst_sum_) / static_cast<double>(window_);
}

LevelFigures measure_levels(std::span<const int32_t> accumulators, models::ModelLimits limits,
                            int64_t window) {
  LevelMeter meter(limits, window, static_cast<int64_t>(accumulators.size()));
  meter.add(accumulators);
  return meter.figures();
}

}  // namespace voxkiln::report
