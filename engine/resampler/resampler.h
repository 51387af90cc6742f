// Sample-rate converter: a push-driven interpolator with a table of sixteen
// kernels.
//
// The pipeline pushes one input sample at a time; the selected kernel stores
// it in the window and, once the window holds span + 1 samples, emits every
// output whose position lies below the kernel family's limit, appending it to
// the output area at `write_pos`, and slides the window on. The caller drains
// the area between pushes and moves `write_pos` back.
//
// Kernel index: bits 0-1 give the family (0 linear, 1 Lagrange, 2 cubic
// spline, 3 filter bank), bit 3 the output slot (0: signed 16-bit, 1: 32-bit
// float); indices 4, 5, 6, 13 and 14 pass every output through the state's
// stage filter, and 12 is the same kernel as 8. The engine uses index 10.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "resampler/bank_designs.h"
#include "stage/stage.h"

namespace voxkiln {

inline constexpr int kResampleOutSlots = 1024;  // 32-bit slots of the output area
inline constexpr int kKernelCount = 16;
inline constexpr int kWindowCells = 132;
inline constexpr int kNodeCount = 129;
inline constexpr int kMaxSpan = kNodeCount - 1;  // the node tables limit the span to 128
inline constexpr int kBankDelayCells = 28;

// Kernel families, the two low bits of a kernel index.
enum class KernelFamily : int32_t {
  kLinear = 0,
  kLagrange = 1,
  kSpline = 2,
  kFilterBank = 3,
};

constexpr KernelFamily kernel_family(int32_t index) { return static_cast<KernelFamily>(index & 3); }

struct ResamplerState;

// A kernel's push operation: takes one input sample.
using ResamplerPush = void (*)(ResamplerState&, float);

struct ResamplerState {
  ResamplerPush push;          // the selected kernel's push operation
  float window[kWindowCells];  // input window; window[0] is the oldest sample held
  float step;                  // source samples per output sample
  float position;              // next output's position, in input samples from window[0]
  StageFilter stage;           // applied per output by the stage-filter kernels
  float bank_delay[kBankDelayCells];  // delay cells of the filter-bank kernels
  BankDesigns bank;            // the filter-bank kernels' designs
  int32_t src_rate;            // Hz
  int32_t dst_rate;            // Hz
  int32_t count;               // samples held in `window`
  int32_t bank_mode;           // filter-bank kernels only
  int32_t bank_index;          // filter-bank kernels only
  int32_t span;                // window span n: a kernel runs when `window` holds n + 1
  // Next free byte of the output area. Float kernels advance it by one float,
  // 16-bit kernels by one int16_t, so for the float kernels it always points
  // at a float of the area: the caller reads the outputs between the area's
  // start and `write_pos` and may set it back to any float of the area.
  void* write_pos;
  // One past the output area. A run never writes here or beyond: when the
  // area is full it stops emitting and ends as if the family's limit had been
  // reached (the outputs that did not fit are dropped, the window slides on).
  const void* write_end;
};

// The node tables of the Lagrange and spline kernels: the distance from node
// i to node i + 1, and the position of node i. Every spacing is 1.0 and node
// i sits at i; being constant, they are filled once, at compile time.
struct NodeTables {
  float spacing[kNodeCount];
  float position[kNodeCount];
};

constexpr NodeTables init_node_tables() {
  NodeTables tables{};
  for (int i = 0; i < kNodeCount; ++i) {
    tables.spacing[i] = 1.0f;
    tables.position[i] = static_cast<float>(i);
  }
  return tables;
}

inline constexpr NodeTables kNodeTables = init_node_tables();
inline constexpr const float (&node_spacing)[kNodeCount] = kNodeTables.spacing;
inline constexpr const float (&node_position)[kNodeCount] = kNodeTables.position;

// The push operations by kernel index; the filter-bank entries 3, 7, 11 and
// 15 are in bank_kernel.h. The set-up refuses an empty (nullptr) entry.
extern const ResamplerPush kernel_table[kKernelCount];

// Starts a new stream on `state` with kernel `index`.
//   index:      0..15. Outside that range, or an empty table entry, the call
//               does nothing: the previous kernel, window, position and
//               outputs stay in force.
//   out_area:   the output area, kResampleOutSlots 32-bit slots; `write_pos`
//               returns to its start and outputs not yet drained are dropped.
//   src_rate, dst_rate: Hz; `step` = src_rate / dst_rate in single precision.
//               If either is 0 or below, the converter is inert: every push
//               is ignored and nothing is ever emitted.
//   window:     the span of the Lagrange and spline kernels: values above 7
//               are taken as they are, up to 128 (larger values act as 128);
//               7 and below give 8. The linear kernels always have span 1.
//   stage_type: the stage filter type, set up with the float routines and an
//               initial cell value of 0 (see stage.h for its range).
// The window is emptied (`count` = 0) and `position` = 0. For the filter-bank
// indices the running values in `bank_delay` are cleared as well.
void resampler_setup(int32_t index, ResamplerState& state, std::span<float, kResampleOutSlots> out_area,
                     int32_t src_rate, int32_t dst_rate, int32_t window, int32_t stage_type);

// One input sample into the converter. A state that was never set up (all
// zero, no kernel selected) ignores the sample.
inline void resampler_push(ResamplerState& state, float sample) {
  if (state.push != nullptr) state.push(state, sample);
}

}  // namespace voxkiln
