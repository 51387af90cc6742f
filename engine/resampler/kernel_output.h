// Output stages of the converter's kernels: how an interpolated value becomes
// the slot a kernel stores. Every family computes its value in double
// precision and hands it to one of these.
#pragma once

#include <cmath>
#include <cstdint>

#include "support/numeric.h"
#include "stage/stage.h"

namespace voxkiln {

// The 16-bit slot for `w`: above 32767 stores 32767, below -32767 stores
// -32767 (the slot never holds -32768); anything else is rounded to single
// precision first and then to the nearest integer, ties to even, so that a
// value a hair above a half still goes to the even neighbour. NaN stores 0.
inline int16_t limit_to_int16(double w) {
  if (w > 32767.0) return 32767;
  if (w < -32767.0) return -32767;
  if (std::isnan(w)) return 0;
  return static_cast<int16_t>(round_half_even(to_single(w)));
}

// Limits `v` to -32767..32767 (NaN passes unchanged).
inline double limit_to_sample_range(double v) {
  if (v > 32767.0) return 32767.0;
  if (v < -32767.0) return -32767.0;
  return v;
}

// Each output stage names its slot type and turns a value into a slot;
// `stage` is the converter's stage filter, fed once per output, in order.

struct FloatOutput {
  using Slot = float;
  static Slot make(StageFilter&, double v) { return to_single(v); }
};

struct FloatStageOutput {
  using Slot = float;
  static Slot make(StageFilter& stage, double v) { return stage_process(stage, to_single(v)); }
};

struct Int16Output {
  using Slot = int16_t;
  static Slot make(StageFilter&, double v) { return limit_to_int16(v); }
};

struct Int16StageOutput {
  using Slot = int16_t;
  static Slot make(StageFilter& stage, double v) { return limit_to_int16(stage_process(stage, to_single(v))); }
};

// The value is limited to the sample range before the stage filter, and the
// filter's result once more by the slot.
struct Int16LimitedStageOutput {
  using Slot = int16_t;
  static Slot make(StageFilter& stage, double v) {
    return limit_to_int16(stage_process(stage, to_single(limit_to_sample_range(v))));
  }
};

}  // namespace voxkiln
