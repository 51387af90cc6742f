// Stage filters: small per-sample filters that the sample-rate converter
// carries in its state and that some of its kernels apply to every output.
//
// One record, StageFilter, holds any of the 34 filter types. The set-up
// decodes the type once into the record's `process` routine; from then on the
// caller passes one sample at a time and gets one sample back.
#pragma once

#include <cstdint>

namespace voxkiln {

// One 32-bit cell of a stage filter's state areas: an int32 for the integer
// routines, a float for the float routines.
union StageCell {
  int32_t i;
  float f;
};

struct StageFilter;

using StageIntRoutine = int32_t (*)(StageFilter&, int32_t);
using StageFloatRoutine = float (*)(StageFilter&, float);

// The per-sample routine chosen by the set-up. Exactly one member is set:
// `as_float` after a set-up with the float table, `as_int` after one with the
// integer table.
struct StageProcess {
  StageIntRoutine as_int;
  StageFloatRoutine as_float;
};

inline constexpr int kStageCellCount = 74;
inline constexpr int kStageTypeCount = 34;   // types 0..33
inline constexpr int kStageSlotCount = 20;   // routines per table

struct StageFilter {
  int32_t type;          // type as set up, after bounding (0..33)
  int32_t length;        // ring cells a ring routine combines (3..7), else 0
  int32_t ring_index;    // ring cell written next, 0..7
  StageCell cells[kStageCellCount];
  StageProcess process;
  const float* weights;  // weights of the weighted ring sum (types 17..22)
  int32_t length2;       // second-ring cells combined by type 22
  int32_t ring_index2;   // second-ring cell written next, 0..7
  StageCell cells2[kStageCellCount];
  const float* weights2; // weights of the second-ring sum (type 22)
};

// Restarts `filter` as stage filter `type`. `initial` is written unchanged
// into cells 0..7 of both areas; `use_float` non-zero selects the float
// routines, zero the integer routines.
void stage_filter_setup(StageFilter& filter, int32_t initial, int32_t type, int32_t use_float);

// One sample through a filter set up with the float table.
inline float stage_process(StageFilter& filter, float x) { return filter.process.as_float(filter, x); }

// One sample through a filter set up with the integer table.
inline int32_t stage_process(StageFilter& filter, int32_t x) { return filter.process.as_int(filter, x); }

}  // namespace voxkiln
