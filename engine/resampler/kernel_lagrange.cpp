// The Lagrange kernels (indices 1, 5, 9 and 13): the polynomial of degree n
// through all n + 1 window samples, evaluated afresh for every output.
#include "resampler/kernel_contract.h"

namespace voxkiln {
namespace {

// Value at p of the polynomial through (node_position[i], window[i]),
// i = 0..n. Each basis term multiplies before it divides, and the sum stays
// in double precision; only the output stage rounds it.
double lagrange_value(const float* y, int32_t n, float p) {
  const float* const node = node_position;
  double v = 0.0;
  for (int32_t i = 0; i <= n; ++i) {
    double t = y[i];
    for (int32_t j = 0; j <= n; ++j) {
      if (j == i) continue;
      t = t * (static_cast<double>(p) - node[j]) / (static_cast<double>(node[i]) - node[j]);
    }
    v += t;
  }
  return v;
}

// Emits the outputs in [position, x - 1), then keeps the last three samples:
// after the first run the positions lie in [1, n - 1), one node of margin on
// either side.
template <class Output>
void lagrange_run(ResamplerState& state, float x) {
  const float* y = state.window;
  const int32_t n = state.span;
  emit_and_slide<kLagrangeShape, Output>(state, x, [y, n](float p) { return lagrange_value(y, n, p); });
}

}  // namespace

void push_lagrange_int16(ResamplerState& state, float sample) {
  kernel_push<lagrange_run<Int16Output>>(state, sample);
}

void push_lagrange_int16_stage(ResamplerState& state, float sample) {
  kernel_push<lagrange_run<Int16StageOutput>>(state, sample);
}

void push_lagrange_float(ResamplerState& state, float sample) {
  kernel_push<lagrange_run<FloatOutput>>(state, sample);
}

void push_lagrange_float_stage(ResamplerState& state, float sample) {
  kernel_push<lagrange_run<FloatStageOutput>>(state, sample);
}

}  // namespace voxkiln
