// The cubic-spline family's shared arithmetic.
//
// A spline run fits the second derivatives M of a cubic spline through the
// window by one tridiagonal solve, then evaluates it at the run's positions.
// The diagonal of the system depends only on the node spacing, a constant, so
// its eliminated values are fixed at compile time, the same floats the
// elimination pass would store on every run.
#pragma once

#include <cstdint>

#include "resampler/kernel_output.h"
#include "resampler/resampler.h"

namespace voxkiln {

// The diagonal of a span-n system after the elimination pass, as floats.
// Rows 1 .. n-3 start the same for every span and depend only on the rows
// above them, so one table serves every span; row n-2 takes in the end
// condition M[n-1] = M[n-2] / 2 and depends on n.
struct EliminatedDiagonal {
  float row[kNodeCount];   // row[i]: row i of any span n >= i + 3
  float last[kNodeCount];  // last[n]: row n - 2 of a span-n system, 8 <= n <= 128
};

// The elimination pass of spline_fit on the diagonal alone, with the same
// operations in the same order.
constexpr EliminatedDiagonal eliminate_diagonal() {
  EliminatedDiagonal e{};
  const float* const h = kNodeTables.spacing;
  e.row[1] = to_single(2.0 * h[1] + 2.5 * h[0]);
  for (int i = 2; i < kNodeCount - 1; ++i) {
    const float d = to_single(2.0 * (static_cast<double>(h[i - 1]) + h[i]));
    e.row[i] = to_single(d - static_cast<double>(h[i - 1]) * h[i - 1] / e.row[i - 1]);
  }
  for (int n = 8; n <= kMaxSpan; ++n) {
    const float d = to_single(2.0 * h[n - 3] + 2.5 * h[n - 2]);
    e.last[n] = to_single(d - static_cast<double>(h[n - 3]) * h[n - 3] / e.row[n - 3]);
  }
  return e;
}

inline constexpr EliminatedDiagonal kEliminatedDiagonal = eliminate_diagonal();

// The spline between two nodes at a point with the weights a = (X[k+1] - p)
// / h and b = (p - X[k]) / h; y and m are the values and second derivatives
// at the two nodes, h their spacing.
inline double spline_interval_value(double a, double b, double h, float y0, float y1, float m0, float m1) {
  const double curvature = (a - a * a * a) * m0 + (b - b * b * b) * m1;
  return a * y0 + b * y1 - curvature * (h * h) * (1.0 / 6.0);
}

// The one-at-a-time fit of a span-n window: the second derivatives M[0..n-1]
// of the spline through window[0..n-1] into `m` (n entries). n is taken as
// 8..128. Each run of a spline kernel calls it once.
void spline_fit(const float* window, int32_t n, float* m);

// The engine's kernel 10 as set up by the pipeline: span 8, limit 2, slide 1.
inline constexpr int32_t kEngineSplineSpan = 8;
// Samples a span-8 window keeps between runs.
inline constexpr int32_t kSplineKept = 8;

}  // namespace voxkiln
