// Kernel 10's span-8 system with the node tables written out: unit spacing
// and node i at i. Multiplications and divisions by the unit spacing are
// exact, so they are left out; every other operation is spline_fit's, in its
// order, with its single-precision stores.
#pragma once

#include <cstdint>

#include "resampler/kernel_spline.h"
#include "support/numeric.h"

namespace voxkiln {

constexpr bool span8_nodes_are_unit() {
  for (int i = 0; i <= kEngineSplineSpan; ++i) {
    if (node_spacing[i] != 1.0f || node_position[i] != static_cast<float>(i)) return false;
  }
  return true;
}
static_assert(span8_nodes_are_unit(), "the span-8 solve assumes unit node spacing");

// The rows of the eliminated diagonal a span-8 system uses: rows 1 to 5, and
// row 6, which takes in the end condition.
inline constexpr float kSpan8Row[7] = {0.0f,
                                       kEliminatedDiagonal.row[1],
                                       kEliminatedDiagonal.row[2],
                                       kEliminatedDiagonal.row[3],
                                       kEliminatedDiagonal.row[4],
                                       kEliminatedDiagonal.row[5],
                                       kEliminatedDiagonal.last[kEngineSplineSpan]};

// The right-hand side of the row at sample k, from y[k-1], y[k], y[k+1].
inline double span8_second_difference(const float* y, int32_t k) {
  const double prev = y[k - 1];
  const double here = y[k];
  const double next = y[k + 1];
  return static_cast<double>(to_single(6.0 * ((next - here) - (here - prev))));
}

// A block of windows laid out row by row for the batched solve: row i of
// window k at rows[i][k]. Every step of the elimination and of the back
// substitution then runs over the whole block at once, window after window,
// so that no window's chain of divisions holds up the next.
inline constexpr int32_t kSpan8Block = 64;

struct alignas(32) Span8Block {
  double rows[7][kSpan8Block];  // rows 1..6
};

// Fills the block with the rows of the windows of runs[0 .. count-1]
// (count <= kSpan8Block): run r's rows are rhs[r+1 .. r+6]. The rest of the
// block, up to a multiple of four, is zero.
inline void span8_gather(Span8Block& block, const double* rhs, const int32_t* runs, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    const double* const r = rhs + runs[k];
    for (int i = 1; i <= 6; ++i) block.rows[i][k] = r[i];
  }
  for (int32_t k = count; k < kSpan8Block && (k & 3) != 0; ++k) {
    for (int i = 1; i <= 6; ++i) block.rows[i][k] = 0.0;
  }
}

// M[1] and M[2] of the block's windows back to the runs' slots.
inline void span8_scatter(const Span8Block& block, const int32_t* runs, int32_t count, float* m1, float* m2) {
  for (int32_t k = 0; k < count; ++k) {
    m1[runs[k]] = static_cast<float>(block.rows[1][k]);
    m2[runs[k]] = static_cast<float>(block.rows[2][k]);
  }
}

// The elimination and back substitution of windows [0, count) of the block,
// one window at a time within each step; each row value stays a float,
// held widened.
inline void span8_solve_block(Span8Block& block, int32_t count) {
  auto& m = block.rows;
  for (int i = 2; i <= 6; ++i) {
    for (int32_t k = 0; k < count; ++k) m[i][k] = static_cast<double>(to_single(m[i][k] - m[i - 1][k] / kSpan8Row[i - 1]));
  }
  for (int32_t k = 0; k < count; ++k) m[6][k] = static_cast<double>(to_single(m[6][k] / kSpan8Row[6]));
  for (int i = 5; i >= 1; --i) {
    for (int32_t k = 0; k < count; ++k) m[i][k] = static_cast<double>(to_single((m[i][k] - m[i + 1][k]) / kSpan8Row[i]));
  }
}

// The spline of a span-8 run at p (0 <= p < 2) on the interval of the
// integer part of p; y is the run's window, m1 and m2 its M[1] and M[2].
inline double span8_value_at(float p, const float* y, float m1, float m2) {
  if (p < 1.0f) {
    const float m0 = to_single(0.5 * m1);
    return spline_interval_value(1.0 - p, static_cast<double>(p) - 0.0, 1.0, y[0], y[1], m0, m1);
  }
  return spline_interval_value(2.0 - p, static_cast<double>(p) - 1.0, 1.0, y[1], y[2], m1, m2);
}

}  // namespace voxkiln
