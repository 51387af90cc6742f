// The two-cell averagers of slots 1..6, written once for both sample types:
// avg(a, b) is (a + b) / 2 truncated toward zero on int32 samples and
// (a + b) * 0.5 kept as a float on float samples. The emphasis routines and
// the integer residual filter end in one of them.
#pragma once

#include <cstdint>

#include "stage/stage.h"
#include "stage/stage_numeric.h"

namespace voxkiln::stage_averagers {

template <typename Sample>
Sample load_sample(const StageCell& cell);

template <>
inline int32_t load_sample<int32_t>(const StageCell& cell) {
  return stage_numeric::load_int(cell);
}

template <>
inline float load_sample<float>(const StageCell& cell) {
  return stage_numeric::load_float(cell);
}

inline void store_sample(StageCell& cell, int32_t v) { stage_numeric::store_int(cell, v); }
inline void store_sample(StageCell& cell, float v) { stage_numeric::store_float(cell, v); }

// y = avg(x, cell); cell = x: the mean of the input and the previous input.
template <typename Sample>
Sample mean_with_previous(StageCell& cell, Sample x) {
  const Sample y = stage_numeric::average(x, load_sample<Sample>(cell));
  store_sample(cell, x);
  return y;
}

// y = avg(x, cell); cell = y: a one-pole smoother with coefficient 1/2.
template <typename Sample>
Sample smooth(StageCell& cell, Sample x) {
  const Sample y = stage_numeric::average(x, load_sample<Sample>(cell));
  store_sample(cell, y);
  return y;
}

// y = avg(x, cell); cell = avg(cell, y).
template <typename Sample>
Sample smooth_halfway(StageCell& cell, Sample x) {
  const Sample previous = load_sample<Sample>(cell);
  const Sample y = stage_numeric::average(x, previous);
  store_sample(cell, stage_numeric::average(previous, y));
  return y;
}

// Slots 1..3 run on s0.
template <typename Sample>
Sample averager1(StageFilter& f, Sample x) {
  return mean_with_previous(f.cells[kStageS0], x);
}

template <typename Sample>
Sample averager2(StageFilter& f, Sample x) {
  return smooth(f.cells[kStageS0], x);
}

template <typename Sample>
Sample averager3(StageFilter& f, Sample x) {
  return smooth_halfway(f.cells[kStageS0], x);
}

// Slots 4..6: slot 2 run on s1, then slot 1, 2 or 3 run on s0.
template <typename Sample>
Sample averager4(StageFilter& f, Sample x) {
  return mean_with_previous(f.cells[kStageS0], smooth(f.cells[kStageS1], x));
}

template <typename Sample>
Sample averager5(StageFilter& f, Sample x) {
  return smooth(f.cells[kStageS0], smooth(f.cells[kStageS1], x));
}

template <typename Sample>
Sample averager6(StageFilter& f, Sample x) {
  return smooth_halfway(f.cells[kStageS0], smooth(f.cells[kStageS1], x));
}

}  // namespace voxkiln::stage_averagers
