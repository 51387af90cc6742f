// Sine, cosine and tangent: series on the reduced argument, combined by
// quadrant.
#include <cmath>

#include "math/portable_math.h"
#include "math/series_cores.h"

namespace voxkiln {
namespace {

// The Taylor series of sin (first = r, first_power = 1) or cos (first = 1,
// first_power = 0): each term is the previous one times -r^2 / ((n - 1) n).
// For |r| <= pi/4 at most 15 terms.
DoubleDouble alternating_series(DoubleDouble first, DoubleDouble r, int first_power) {
  constexpr int kMaxTerms = 30;
  const DoubleDouble minus_r2 = dd_negate(dd_mul(r, r));
  DoubleDouble term = first;
  DoubleDouble sum = first;
  int n = first_power;
  for (int count = 0; count < kMaxTerms; ++count) {
    n += 2;
    term = dd_div(dd_mul(term, minus_r2), static_cast<double>((n - 1) * n));
    sum = dd_add(sum, term);
    if (series_term_negligible(term, sum)) break;
  }
  return sum;
}

// |x| = q pi/2 + r (modulo 2 pi), for a finite |x| of at least kTinyArgument.
ReducedAngle reduce(double magnitude) {
  if (magnitude <= kQuarterPiBelow) return {{magnitude, 0.0}, 0};
  return reduce_half_pi(magnitude);
}

}  // namespace

DoubleDouble sin_series(DoubleDouble r) { return alternating_series(r, r, 1); }

DoubleDouble cos_series(DoubleDouble r) { return alternating_series({1.0, 0.0}, r, 0); }

double portable_sin(double x) {
  if (!std::isfinite(x)) return x - x;  // NaN for NaN and ±inf
  const double magnitude = std::fabs(x);
  if (magnitude < kTinyArgument) return x;
  const ReducedAngle a = reduce(magnitude);
  // sin(q pi/2 + r) = sin r, cos r, -sin r, -cos r for q = 0..3.
  const DoubleDouble s = (a.quadrant & 1) != 0 ? cos_series(a.r) : sin_series(a.r);
  const double result = round_to_double((a.quadrant & 2) != 0 ? dd_negate(s) : s);
  return x < 0.0 ? -result : result;
}

double portable_cos(double x) {
  if (!std::isfinite(x)) return x - x;
  const double magnitude = std::fabs(x);
  if (magnitude < kTinyArgument) return 1.0;
  const ReducedAngle a = reduce(magnitude);
  // cos(q pi/2 + r) = cos r, -sin r, -cos r, sin r for q = 0..3.
  const DoubleDouble c = (a.quadrant & 1) != 0 ? sin_series(a.r) : cos_series(a.r);
  const bool negative = a.quadrant == 1 || a.quadrant == 2;
  return round_to_double(negative ? dd_negate(c) : c);
}

double portable_tan(double x) {
  if (!std::isfinite(x)) return x - x;
  const double magnitude = std::fabs(x);
  if (magnitude < kTinyArgument) return x;
  const ReducedAngle a = reduce(magnitude);
  const DoubleDouble s = sin_series(a.r);
  const DoubleDouble c = cos_series(a.r);
  // tan(q pi/2 + r) = tan r for an even q, -1 / tan r for an odd one.
  const DoubleDouble t = (a.quadrant & 1) != 0 ? dd_negate(dd_div(c, s)) : dd_div(s, c);
  const double result = round_to_double(t);
  return x < 0.0 ? -result : result;
}

}  // namespace voxkiln
