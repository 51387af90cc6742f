// Stage filters: small per-sample filters that the sample-rate converter
// carries in its state and that some of its kernels apply to every output.
//
// One record, StageFilter, holds any of the 34 filter types. The set-up
// decodes the type once into the record's `process` routine; from then on the
// caller passes one sample at a time and gets one sample back, through a
// single indirect call with no branch on the type.
//
// Both routine tables hold the same 20 filters in the same slot order:
//   slot 0        type 0        pass-through
//   slots 1..6    types 1..6    two-cell averagers
//   slot 7        types 7..11   moving mean of the previous 3..7 inputs
//   slot 8        types 12..16  moving mean over an eight-cell comb
//   slot 9        types 17..21  weighted sum of the previous 3..7 inputs
//   slot 10       type 22       residual filter (integer) / weighted sum (float)
//   slots 11..13  types 23..25  two-tap mixes of the input and the previous one
//   slots 14, 15  types 26, 27  emphasis: high-pass plus smoother
//   slot 16       type 28       65-tap FIR
//   slot 17       type 29       cascade of four second-order sections
//   slot 18       type 30       sine shaper
//   slot 19       types 31..33  first-order section with three parameter sets
//
// The integer routines expect samples in the 16-bit range: their 32-bit
// arithmetic has headroom only for that. Outside it they stay defined (sums
// and products wrap at 32 bits, conversions to integer saturate) but their
// results are meaningless.
#pragma once

#include <array>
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
// integer table; the other is null.
struct StageProcess {
  StageIntRoutine as_int;
  StageFloatRoutine as_float;
};

inline constexpr int kStageCellCount = 74;
inline constexpr int kStageTypeCount = 34;   // types 0..33
inline constexpr int kStageSlotCount = 20;   // routines per table
inline constexpr int32_t kStageMaxType = kStageTypeCount - 1;

// Rings are the eight cells 0..7 of an area, indexed with this mask whatever
// the length in use.
inline constexpr int kStageRingCells = 8;
inline constexpr int32_t kStageRingMask = kStageRingCells - 1;

// Cell layout of the areas, per slot (see the routines for the arithmetic).
// Slots 1..6, 10 (integer), 11..15: s0 and s1 in cells 0 and 1.
inline constexpr int kStageS0 = 0;
inline constexpr int kStageS1 = 1;
// Slots 14, 15: high-pass state D and previous input P in `cells`.
inline constexpr int kStageHighpass = 5;
inline constexpr int kStagePrevious = 7;
// Slot 14: the previous seven inputs in `cells2` 0..6, newest in cell 0.
inline constexpr int kStageSevenTapCount = 7;
// Slot 16: delay line of `cells2` 0..64, the previous input in cell 0.
inline constexpr int kStageFir65TapCount = 65;
// Slot 17: section k (0..7) keeps w in cell k, w1 in cell 8 + k, w2 in cell
// 16 + k; the chain u0..u8 is cells 24..32; coefficients start at cell 33.
inline constexpr int kStageCascadeW = 0;
inline constexpr int kStageCascadeW1 = 8;
inline constexpr int kStageCascadeW2 = 16;
inline constexpr int kStageCascadeChain = 24;
inline constexpr int kStageCascadeCoefficients = 33;
inline constexpr int kStageCascadeSectionsRun = 4;
inline constexpr int kStageCascadeCoefficientsPerSection = 5;
// Slot 18: scale S and amplitude A in `cells2` 0 and 1.
inline constexpr int kStageShaperScale = 0;
inline constexpr int kStageShaperAmplitude = 1;
// Slot 19: doubles over cell pairs of `cells` (the pair's first cell named).
inline constexpr int kStageSectionB = 0;
inline constexpr int kStageSectionC = 2;
inline constexpr int kStageSectionE = 6;
inline constexpr int kStageSectionD = 8;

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

// Restarts `filter` as stage filter `type`.
//   type       0..33; above 33 it is taken as 33, below 0 as 0 (pass-through).
//   initial    a 32-bit cell value written unchanged into cells 0..7 of both
//              areas (the float routines read those bits as a float).
//   use_float  non-zero selects `stage_float_routines`, zero
//              `stage_int_routines`.
// Then the four counters become 0, `type` the bounded type, and the type's
// parameters are written. No other cell is touched: cells 8.. of the delay
// line, the previous input of slot 19 and the coefficients of slot 17 keep
// what they held. Type 29 clears the section state w, w1, w2 of sections
// 0..3 and loads no coefficients (a record that never held any returns 0).
void stage_filter_setup(StageFilter& filter, int32_t initial, int32_t type, int32_t use_float);

// The slot of a (bounded) type: its position in both routine tables.
// `type` outside 0..33 is bounded as by stage_filter_setup.
int32_t stage_slot_of_type(int32_t type);

// One sample through a filter set up with the float table.
inline float stage_process(StageFilter& filter, float x) { return filter.process.as_float(filter, x); }

// One sample through a filter set up with the integer table.
inline int32_t stage_process(StageFilter& filter, int32_t x) { return filter.process.as_int(filter, x); }

// The two routine tables, indexed by slot.
extern const std::array<StageIntRoutine, kStageSlotCount> stage_int_routines;
extern const std::array<StageFloatRoutine, kStageSlotCount> stage_float_routines;

// Weights of the weighted ring sums, the first applying to the oldest cell.
extern const std::array<float, 3> stage_weights3;  // 0.25, 0.5, 0.25
extern const std::array<float, 4> stage_weights4;  // 0.25, 0.2, 0.3, 0.25
extern const std::array<float, 5> stage_weights5;  // 1/9, 2/9, 3/9, 2/9, 1/9
extern const std::array<float, 6> stage_weights6;  // 0.1, 1/6, 0.25, 0.25, 1/6, 0.1: sum 1.0333
extern const std::array<float, 7> stage_weights7;  // 1/16, 2/16, ..., 4/16, ..., 1/16
// Weights of type 22's second-ring sum: 1.68, 1.13, -0.35, -0.75, -2.3.
extern const std::array<float, 5> stage_residual_weights;

// The 65 taps of type 28: a symmetric low-pass (tap i equals tap 64 - i,
// taps 0 and 64 are 0, sum 1.0) with its cut-off near 0.906 of half the
// sample rate.
extern const std::array<float, kStageFir65TapCount> stage_fir65_taps;

// The seven-tap low-pass of type 26 (sum 1), applied to the previous inputs
// from newest to oldest.
extern const std::array<double, kStageSevenTapCount> stage_seven_taps;

}  // namespace voxkiln
