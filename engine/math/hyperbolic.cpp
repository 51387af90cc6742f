// The hyperbolic sine and cosine, from the scaled exponential of |x|.
#include <cmath>
#include <limits>

#include "math/portable_math.h"
#include "math/series_cores.h"

namespace voxkiln {
namespace {

// Beyond this |x| both functions overflow: cosh(711) > 2^1024.
constexpr double kOverflowBound = 711.0;
// From this |x| on e^-|x| is below 2^-115 of e^|x| and is left out.
constexpr double kNegligibleReciprocal = 40.0;

DoubleDouble halve(DoubleDouble a) { return {a.hi * 0.5, a.lo * 0.5}; }

// e^|x| as a double-double, for |x| below kNegligibleReciprocal.
DoubleDouble exp_value(const ScaledExp& e) {
  const DoubleDouble m = dd_add(e.expm1_reduced, 1.0);
  return {scale_by_power_of_two(m.hi, e.k), scale_by_power_of_two(m.lo, e.k)};
}

}  // namespace

double portable_sinh(double x) {
  if (std::isnan(x)) return x + x;
  const double magnitude = std::fabs(x);
  if (magnitude < kTinyArgument) return x;
  if (magnitude > kOverflowBound) return std::copysign(std::numeric_limits<double>::infinity(), x);
  const ScaledExp e = scaled_exp({0.0, 0.0}, {magnitude, 0.0});
  double result;
  if (e.k == 0) {
    // |x| < ln2 / 2: with t = e^|x| - 1, e^|x| - e^-|x| = t + t / (1 + t),
    // a sum of two positive terms where the difference would cancel.
    const DoubleDouble t = e.expm1_reduced;
    result = round_to_double(halve(dd_add(t, dd_div(t, dd_add(t, 1.0)))));
  } else if (magnitude < kNegligibleReciprocal) {
    const DoubleDouble ex = exp_value(e);
    result = round_to_double(halve(dd_sub(ex, dd_div(DoubleDouble{1.0, 0.0}, ex))));
  } else {
    result = round_scaled(dd_add(e.expm1_reduced, 1.0), e.k - 1);
  }
  return x < 0.0 ? -result : result;
}

double portable_cosh(double x) {
  if (std::isnan(x)) return x + x;
  const double magnitude = std::fabs(x);
  if (magnitude < kTinyArgument) return 1.0;
  if (magnitude > kOverflowBound) return std::numeric_limits<double>::infinity();
  const ScaledExp e = scaled_exp({0.0, 0.0}, {magnitude, 0.0});
  if (magnitude < kNegligibleReciprocal) {
    const DoubleDouble ex = exp_value(e);
    return round_to_double(halve(dd_add(ex, dd_div(DoubleDouble{1.0, 0.0}, ex))));
  }
  return round_scaled(dd_add(e.expm1_reduced, 1.0), e.k - 1);
}

}  // namespace voxkiln
