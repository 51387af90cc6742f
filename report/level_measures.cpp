#include "level_measures.h"

#include <algorithm>
#include <cstdlib>

namespace voxkiln::report {

LevelFigures measure_levels(std::span<const int32_t> accumulators, models::ModelLimits limits,
                            int64_t window) {
  LevelFigures figures;
  const int64_t size = static_cast<int64_t>(accumulators.size());
  if (size == 0) return figures;
  window = std::clamp<int64_t>(window, 1, size);

  // Integer running sums: exact on any length (2047 * 2^40 fits easily), so
  // the window means do not drift.
  int64_t total = 0;
  for (const int32_t value : accumulators) {
    figures.peak = std::max(figures.peak, std::abs(value));
    figures.at_min += value <= limits.min;
    figures.at_max += value >= limits.max;
    total += value;
  }
  figures.dc_whole = static_cast<double>(total) / static_cast<double>(size);

  int64_t window_sum = 0;
  for (int64_t n = 0; n < window; ++n) window_sum += accumulators[static_cast<size_t>(n)];
  int64_t worst_sum = window_sum;
  int64_t worst_start = 0;
  for (int64_t start = 1; start + window <= size; ++start) {
    window_sum += accumulators[static_cast<size_t>(start + window - 1)];
    window_sum -= accumulators[static_cast<size_t>(start - 1)];
    if (std::llabs(window_sum) > std::llabs(worst_sum)) {
      worst_sum = window_sum;
      worst_start = start;
    }
  }
  figures.dc_worst_window = static_cast<double>(worst_sum) / static_cast<double>(window);
  figures.worst_window_start = worst_start;
  return figures;
}

}  // namespace voxkiln::report
