// The exponential: the scaled core shared with pow, sinh and cosh, the
// rounding of a scaled result, and e^x itself.
#include <cmath>
#include <limits>

#include "math/portable_math.h"
#include "math/series_cores.h"

namespace voxkiln {
namespace {

// e^r - 1 by its Taylor series, for |r| <= about 0.35 (at most 27 terms).
DoubleDouble expm1_series(DoubleDouble r) {
  constexpr int kMaxTerms = 40;
  DoubleDouble term = r;
  DoubleDouble sum = r;
  for (int n = 2; n <= kMaxTerms; ++n) {
    term = dd_div(dd_mul(term, r), static_cast<double>(n));
    sum = dd_add(sum, term);
    if (series_term_negligible(term, sum)) break;
  }
  return sum;
}

}  // namespace

ScaledExp scaled_exp(DoubleDouble ln2_multiple, DoubleDouble rest) {
  const double k = nearest_integer(ln2_multiple.hi + rest.hi * kInverseLn2);
  // r = rest + (ln2_multiple - k) ln 2. The leading product is exact and
  // cancels against rest.hi without error; the smaller parts follow, largest
  // first, so every rounding is relative to |r| rather than to |z|.
  const DoubleDouble d = dd_add(ln2_multiple, -k);
  const DoubleDouble lead = two_product(d.hi, kLn2.hi);
  DoubleDouble r = two_sum(rest.hi, lead.hi);
  r = dd_add(r, lead.lo);
  r = dd_add(r, rest.lo);
  r = dd_add(r, two_product(d.hi, kLn2.lo));
  r = dd_add(r, d.lo * kLn2.hi);
  r = dd_add(r, d.hi * kLn2Tail + d.lo * kLn2.lo);
  return {expm1_series(r), static_cast<int>(k)};
}

double round_scaled(DoubleDouble m, int k) {
  if (binary_exponent(m.hi) + k >= -1022) {
    // A normal result: m.hi is m rounded already, and scaling it is exact.
    return scale_by_power_of_two(m.hi, k);
  }
  // A subnormal result: its grid, 2^-1074, is 2^(-1074 - k) in units of m.
  // Adding c = 2^(-1022 - k) > m puts m's bits below that grid out of the
  // sum, so one rounding of c + m (with m.lo) lands m on the grid; the
  // difference is exact, a multiple of the grid, and scales back exactly.
  const double c = power_of_two(-1022 - k);
  const DoubleDouble s = two_sum(c, m.hi);
  const double on_grid = s.hi + (s.lo + m.lo);
  return scale_by_power_of_two(on_grid - c, k);
}

double portable_exp(double x) {
  // Beyond these bounds the result overflows, or lies below half the least
  // subnormal; between them the rounding of the scaled result decides.
  constexpr double kOverflowBound = 710.0;
  constexpr double kUnderflowBound = -746.0;
  if (std::isnan(x)) return x + x;
  if (x > kOverflowBound) return std::numeric_limits<double>::infinity();
  if (x < kUnderflowBound) return 0.0;
  const ScaledExp e = scaled_exp({0.0, 0.0}, {x, 0.0});
  return round_scaled(dd_add(e.expm1_reduced, 1.0), e.k);
}

}  // namespace voxkiln
