// The contract every interpolation kernel follows, written once.
//
// Push: store the sample at window[count], count += 1; when the window holds
// span + 1 samples, run the family's window operation with x = span.
// Window operation: emit outputs at position, position + step, ... while the
// position is below the family's limit, then subtract the family's slide from
// the position, keep the window's last K samples at window[0..K-1] and set
// count = K. The slide and the samples dropped from the window are the same
// number, so a position always refers to the same input sample across runs.
// Families differ only in how they compute a value at a position; output
// stages only in the slot they store (kernel_output.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "resampler/kernel_output.h"
#include "resampler/resampler.h"

namespace voxkiln {

// A family's limit and slide, as offsets below x, and the samples it keeps.
struct KernelShape {
  double limit_below_x;
  double slide_below_x;
  int32_t kept;
};

inline constexpr KernelShape kLinearShape{0.0, 0.0, 1};
inline constexpr KernelShape kLagrangeShape{1.0, 2.0, 3};
inline constexpr KernelShape kSplineShape{6.0, 7.0, 8};

// A run moves the window by x - slide_below_x = span + 1 - kept samples.
static_assert(kLinearShape.kept == kLinearShape.slide_below_x + 1);
static_assert(kLagrangeShape.kept == kLagrangeShape.slide_below_x + 1);
static_assert(kSplineShape.kept == kSplineShape.slide_below_x + 1);

// The push operation around the window operation `Run`.
template <void (*Run)(ResamplerState&, float)>
void kernel_push(ResamplerState& state, float sample) {
  state.window[state.count] = sample;
  state.count += 1;
  if (state.count >= state.span + 1) Run(state, static_cast<float>(state.span));
}

// The body of every window operation: emits the outputs of this run through
// `Output`, with `value_at(p)` the family's interpolated value (double) at
// position p, then slides the window.
//
// When the output area has no room for another slot the run stops emitting
// and ends as if the limit had been reached: position moves up to the limit,
// so after the slide it sits exactly at the family's lower bound and the next
// run indexes the window as usual. This also bounds a run whose step is too
// small to advance the position in single precision.
template <KernelShape Shape, class Output, class ValueAt>
void emit_and_slide(ResamplerState& state, float x, const ValueAt& value_at) {
  using Slot = typename Output::Slot;
  const float limit = to_single(static_cast<double>(x) - Shape.limit_below_x);
  const float slide = to_single(static_cast<double>(x) - Shape.slide_below_x);

  std::byte* pos = static_cast<std::byte*>(state.write_pos);
  const std::byte* const end = static_cast<const std::byte*>(state.write_end);
  float position = state.position;
  while (position < limit) {
    if (end - pos < static_cast<std::ptrdiff_t>(sizeof(Slot))) {
      position = limit;
      break;
    }
    const Slot slot = Output::make(state.stage, value_at(position));
    std::memcpy(pos, &slot, sizeof slot);
    pos += sizeof slot;
    position = to_single(static_cast<double>(position) + static_cast<double>(state.step));
  }
  state.write_pos = pos;
  state.position = to_single(static_cast<double>(position) - static_cast<double>(slide));

  std::copy(state.window + state.count - Shape.kept, state.window + state.count, state.window);
  state.count = Shape.kept;
}

// The kernels' push operations, one per table entry (the families' files).
void push_linear_int16(ResamplerState& state, float sample);                // 0
void push_lagrange_int16(ResamplerState& state, float sample);              // 1
void push_spline_int16(ResamplerState& state, float sample);                // 2
void push_linear_int16_limited_stage(ResamplerState& state, float sample);  // 4
void push_lagrange_int16_stage(ResamplerState& state, float sample);        // 5
void push_spline_int16_stage(ResamplerState& state, float sample);          // 6
void push_linear_float(ResamplerState& state, float sample);                // 8, 12
void push_lagrange_float(ResamplerState& state, float sample);              // 9
void push_spline_float(ResamplerState& state, float sample);                // 10
void push_lagrange_float_stage(ResamplerState& state, float sample);        // 13
void push_spline_float_stage(ResamplerState& state, float sample);          // 14

}  // namespace voxkiln
