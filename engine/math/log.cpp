// The natural logarithm: the split form shared with pow, and ln x itself.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "math/portable_math.h"
#include "math/series_cores.h"

namespace voxkiln {
namespace {

constexpr double kSqrtTwo = 0x1.6a09e667f3bcdp+0;

// A positive normal x with its binary exponent replaced by 0: the value in
// [1, 2) with the same significand.
double significand(double x) {
  constexpr uint64_t kFractionMask = (uint64_t{1} << 52) - 1;
  constexpr uint64_t kExponentOfOne = uint64_t{1023} << 52;
  return std::bit_cast<double>((std::bit_cast<uint64_t>(x) & kFractionMask) | kExponentOfOne);
}

// ln m = 2 atanh(s) with s = (m - 1) / (m + 1), for m in [sqrt(1/2), sqrt(2)):
// |s| <= 0.172, so the odd series in s converges by at least 5 bits a term
// (at most 22 terms).
DoubleDouble log_series(double m) {
  constexpr int kMaxTerms = 30;
  // m - 1 is exact for m in [1/2, 2]; m + 1 is exact as a double-double.
  const DoubleDouble s = dd_div(DoubleDouble{m - 1.0, 0.0}, two_sum(m, 1.0));
  const DoubleDouble s2 = dd_mul(s, s);
  DoubleDouble power = s;
  DoubleDouble sum = s;
  for (int k = 1; k <= kMaxTerms; ++k) {
    power = dd_mul(power, s2);
    const DoubleDouble term = dd_div(power, static_cast<double>(2 * k + 1));
    sum = dd_add(sum, term);
    if (series_term_negligible(term, sum)) break;
  }
  return {2.0 * sum.hi, 2.0 * sum.lo};
}

}  // namespace

SplitLog split_log(double x) {
  int exponent = 0;
  if (x < DBL_MIN) {
    // A subnormal: scaled exactly into the normal range first.
    constexpr int kSubnormalShift = 54;
    x *= power_of_two(kSubnormalShift);
    exponent = -kSubnormalShift;
  }
  exponent += binary_exponent(x);
  double m = significand(x);
  if (m > kSqrtTwo) {
    m *= 0.5;
    ++exponent;
  }
  return {exponent, log_series(m)};
}

double portable_log(double x) {
  if (std::isnan(x)) return x + x;
  if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0.0) return -std::numeric_limits<double>::infinity();
  if (std::isinf(x)) return x;
  const SplitLog split = split_log(x);
  // exponent * ln 2 + ln m: for a nonzero exponent |exponent * ln 2| >= 0.69
  // exceeds |ln m| <= 0.35, so the sum never cancels.
  const double e = static_cast<double>(split.exponent);
  DoubleDouble sum = two_product(e, kLn2.hi);
  sum = dd_add(sum, two_product(e, kLn2.lo));
  sum = dd_add(sum, e * kLn2Tail);
  sum = dd_add(sum, split.mantissa_log);
  return round_to_double(sum);
}

}  // namespace voxkiln
