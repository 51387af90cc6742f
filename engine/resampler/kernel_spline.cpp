// The cubic-spline kernels (indices 2, 6, 10 and 14), one push at a time.
// Each run fits a cubic spline through window[0..n-1] with the end conditions
// M[0] = M[1] / 2 and M[n-1] = M[n-2] / 2 (M the second derivatives), then
// evaluates it between nodes 1 and n - 6. Index 10 is the engine's converter.
#include <algorithm>

#include "resampler/kernel_contract.h"
#include "resampler/kernel_spline.h"

namespace voxkiln {

// The diagonal and the second derivatives are single-precision stores, as is
// every step of the elimination; the arithmetic between them is double. The
// diagonal's eliminated values come from the table, which holds the floats
// the elimination pass stores.
void spline_fit(const float* y, int32_t n, float* m) {
  n = std::clamp<int32_t>(n, 8, kMaxSpan);  // keeps every row inside the tables whatever the state holds
  const float* const h = node_spacing;
  const float* const d = kEliminatedDiagonal.row;  // rows 1 .. n-3; row n-2 is `last`
  const float last = kEliminatedDiagonal.last[n];

  // Right-hand side; window[n] takes no part, it waits for the next run.
  for (int32_t i = 1; i <= n - 2; ++i) {
    m[i] = to_single(6.0 * ((static_cast<double>(y[i + 1]) - y[i]) / h[i] -
                            (static_cast<double>(y[i]) - y[i - 1]) / h[i - 1]));
  }

  // One elimination pass (the off-diagonal between rows i and i + 1 is
  // h[i]), then back substitution.
  for (int32_t i = 2; i <= n - 2; ++i) {
    m[i] = to_single(m[i] - static_cast<double>(m[i - 1]) * h[i - 1] / d[i - 1]);
  }
  m[n - 2] = to_single(static_cast<double>(m[n - 2]) / last);
  for (int32_t i = n - 3; i >= 1; --i) {
    m[i] = to_single((m[i] - static_cast<double>(h[i]) * m[i + 1]) / d[i]);
  }

  m[0] = to_single(0.5 * m[1]);
  m[n - 1] = to_single(0.5 * m[n - 2]);
}

namespace {

// The spline through the n nodes (node_position[i], y[i]) of one run.
struct SplineFit {
  const float* y;
  // Second derivatives at the nodes. Scratch of this run only: nothing
  // carries from one run to the next.
  float second_deriv[kNodeCount];

  SplineFit(const float* window, int32_t n) : y(window) { spline_fit(window, n, second_deriv); }

  // The spline at p, on the interval of the integer part of p (p >= 0).
  double operator()(float p) const {
    const int32_t k = static_cast<int32_t>(p);
    const double hk = node_spacing[k];
    const double a = (static_cast<double>(node_position[k + 1]) - p) / hk;
    const double b = (static_cast<double>(p) - node_position[k]) / hk;
    return spline_interval_value(a, b, hk, y[k], y[k + 1], second_deriv[k], second_deriv[k + 1]);
  }
};

// Emits the outputs in [position, x - 6), then keeps the last eight samples:
// after the first run (which starts at 0) the positions lie in [1, n - 6).
template <class Output>
void spline_run(ResamplerState& state, float x) {
  const SplineFit fit(state.window, state.span);
  emit_and_slide<kSplineShape, Output>(state, x, fit);
}

}  // namespace

void push_spline_int16(ResamplerState& state, float sample) { kernel_push<spline_run<Int16Output>>(state, sample); }

void push_spline_int16_stage(ResamplerState& state, float sample) {
  kernel_push<spline_run<Int16StageOutput>>(state, sample);
}

void push_spline_float(ResamplerState& state, float sample) { kernel_push<spline_run<FloatOutput>>(state, sample); }

void push_spline_float_stage(ResamplerState& state, float sample) {
  kernel_push<spline_run<FloatStageOutput>>(state, sample);
}

}  // namespace voxkiln
