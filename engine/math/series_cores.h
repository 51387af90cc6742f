// The cores the portable functions of math.h share: the scaled exponential,
// the split logarithm, the rounding of a scaled double-double, the reduction
// modulo pi/2 and the sine and cosine series. All work in double-double and
// leave the one rounding to double to their callers.
#pragma once

#include <cmath>

#include "math/double_double.h"

namespace voxkiln {

// ln 2 to about 160 bits: kLn2.hi + kLn2.lo + kLn2Tail.
inline constexpr DoubleDouble kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
inline constexpr double kLn2Tail = 0x1.7b57a079a1934p-111;
inline constexpr double kInverseLn2 = 0x1.71547652b82fep+0;

// pi/2 to about 107 bits.
inline constexpr DoubleDouble kHalfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};

// The largest double below pi/4: arguments up to it need no reduction.
inline constexpr double kQuarterPiBelow = 0x1.921fb54442d18p-1;

// Below this magnitude sin x, tan x and sinh x round to x, cos x and cosh x to 1:
// the next term of each series is under half an ulp.
inline constexpr double kTinyArgument = 0x1p-27;

// The integer nearest to v, ties to even (under the default rounding mode).
inline double nearest_integer(double v) { return std::nearbyint(v); }

// e^z as (1 + expm1_reduced) * 2^k, with expm1_reduced = e^r - 1 for the
// reduced argument r = z - k ln 2, |r| <= about 0.35. expm1_reduced keeps its
// relative accuracy (about 2^-103) however small r is, so that e^z - 1 for a
// small z (k = 0) stays accurate too.
struct ScaledExp {
  DoubleDouble expm1_reduced;
  int k;
};

// e^z for z = ln2_multiple * ln 2 + rest, both double-double, |z| <= 1100.
// Splitting off a multiple of ln 2 lets the caller pass exact parts (pow's
// y * exponent of x) that the reduction then cancels without loss.
ScaledExp scaled_exp(DoubleDouble ln2_multiple, DoubleDouble rest);

// The correctly rounded double nearest m * 2^k, for a normalised m > 0 with
// 1/2 <= m.hi <= 2 and -2000 <= k <= 2000: overflows to +inf, and rounds once
// to the subnormal grid when the result lies below the normal range.
double round_scaled(DoubleDouble m, int k);

// ln x = exponent * ln 2 + mantissa_log, for a positive finite x (subnormals
// included), with the mantissa m = x / 2^exponent in [sqrt(1/2), sqrt(2)) and
// mantissa_log = ln m, |ln m| <= 0.35, accurate to about 2^-104 relative.
struct SplitLog {
  int exponent;
  DoubleDouble mantissa_log;
};
SplitLog split_log(double x);

// x = (4n + quadrant) * pi/2 + r for some integer n, with |r| <= pi/4 and
// quadrant in 0..3.
struct ReducedAngle {
  DoubleDouble r;
  int quadrant;
};

// Reduction of a finite x > pi/4 (any size up to the largest double) against
// 1280 bits of 2/pi in integer arithmetic: the fraction of a quarter turn is
// exact to 2^-200, far below the 2^-62 that separates the closest double from
// a multiple of pi/2, so r is accurate to about 2^-103 relative for every x.
ReducedAngle reduce_half_pi(double x);

// sin r and cos r for |r| <= pi/4 + 2^-40, accurate to about 2^-103.
DoubleDouble sin_series(DoubleDouble r);
DoubleDouble cos_series(DoubleDouble r);

// Whether a series term no longer changes a double-double sum: the terms
// still to come are smaller still.
inline bool series_term_negligible(DoubleDouble term, DoubleDouble sum) {
  constexpr double kNegligible = 0x1p-110;
  return std::fabs(term.hi) <= kNegligible * std::fabs(sum.hi);
}

}  // namespace voxkiln
