// The linear kernels (indices 0, 4, 8 and 12): straight-line interpolation
// between window[0] and window[1], span 1.
#include "resampler/kernel_contract.h"

namespace voxkiln {
namespace {

// Emits the outputs in [position, x) with x = 1, then keeps window[1].
template <class Output>
void linear_run(ResamplerState& state, float x) {
  const float* y = state.window;
  // Positions below x = 1 only, so the interval is always the first one.
  emit_and_slide<kLinearShape, Output>(state, x, [y](float p) {
    return static_cast<double>(y[0]) + static_cast<double>(p) * (static_cast<double>(y[1]) - y[0]);
  });
}

}  // namespace

void push_linear_int16(ResamplerState& state, float sample) { kernel_push<linear_run<Int16Output>>(state, sample); }

void push_linear_int16_limited_stage(ResamplerState& state, float sample) {
  kernel_push<linear_run<Int16LimitedStageOutput>>(state, sample);
}

void push_linear_float(ResamplerState& state, float sample) { kernel_push<linear_run<FloatOutput>>(state, sample); }

}  // namespace voxkiln
