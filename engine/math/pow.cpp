// x^y: C's rules for zeros, infinities and NaN, exact integer powers, and
// e^(y ln x) in double-double for everything else.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "math/portable_math.h"
#include "math/series_cores.h"

namespace voxkiln {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

enum class Parity { kNotInteger, kEven, kOdd };

// Whether y is an integer and which; every |y| >= 2^53, infinity included,
// counts as even.
Parity parity_of(double y) {
  constexpr double kTwoPow53 = 0x1p53;
  if (std::fabs(y) >= kTwoPow53) return Parity::kEven;
  if (std::trunc(y) != y) return Parity::kNotInteger;
  const double half = y * 0.5;  // exact
  return std::trunc(half) == half ? Parity::kEven : Parity::kOdd;
}

// n * 2^s rounded correctly to double, half to even, for n < 2^62: the
// rounding happens on the integer, at the last bit a normal or subnormal
// double of that size keeps, so it is the only one.
double round_integer_scaled(uint64_t n, int s) {
  if (n == 0) return 0.0;
  const int length = static_cast<int>(std::bit_width(n));  // at most 64
  if (length + s > 1024) return kInfinity;  // n * 2^s >= 2^1024
  // Bits dropped: those beyond 53, or beyond the subnormal grid 2^-1074.
  int drop = length - 53;
  if (drop < -1074 - s) drop = -1074 - s;
  if (drop < 0) drop = 0;
  if (drop >= 64) return 0.0;  // n * 2^s below a quarter of the grid
  uint64_t kept = n >> drop;
  if (drop > 0) {
    const uint64_t rest = n & ((uint64_t{1} << drop) - 1);
    const uint64_t half = uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  }
  return scale_by_power_of_two(static_cast<double>(kept), s + drop);
}

// x^y for a finite x > 0 and an integer 2 <= y <= 64 whose exact value has at
// most 54 significant bits, i.e. is a double or halfway between two: computed
// on integers and rounded once. Nothing for other arguments, whose results
// are never halfway cases.
std::optional<double> exact_integer_power(double x, double y) {
  constexpr double kLargestExponentTried = 64.0;
  if (!(y >= 2.0 && y <= kLargestExponentTried) || parity_of(y) == Parity::kNotInteger) {
    return std::nullopt;
  }
  // x = odd * 2^shift with an odd integer odd < 2^53.
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int biased = static_cast<int>(bits >> 52);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  uint64_t odd = biased == 0 ? fraction : fraction | (uint64_t{1} << 52);
  int shift = (biased == 0 ? 1 : biased) - 1075;
  const int zeros = std::countr_zero(odd);
  odd >>= zeros;
  shift += zeros;

  const int n = static_cast<int>(y);
  constexpr uint64_t kLimit = uint64_t{1} << 54;
  uint64_t power = 1;
  for (int i = 0; i < n; ++i) {
    if (power > (kLimit - 1) / odd) return std::nullopt;  // odd^n would pass 54 bits
    power *= odd;
  }
  return round_integer_scaled(power, shift * n);
}

// x^y for a finite x > 0 and a finite y != 0.
double positive_power(double x, double y) {
  if (x == 1.0) return 1.0;  // ln x = 0 would leave y unbounded below
  if (const std::optional<double> exact = exact_integer_power(x, y)) return *exact;
  const SplitLog split = split_log(x);
  const double e = static_cast<double>(split.exponent);
  // y log2 x to a few ulps: enough to recognise a result that surely
  // overflows or lies below half the least subnormal before any scaling.
  // Within these bounds |y| < 2^63, as the products below need.
  constexpr double kOverflowBound = 1025.0;
  constexpr double kUnderflowBound = -1077.0;
  const double log2_estimate = y * (e + split.mantissa_log.hi * kInverseLn2);
  if (log2_estimate > kOverflowBound) return kInfinity;
  if (log2_estimate < kUnderflowBound) return 0.0;
  // y ln x = (y * exponent) ln 2 + y ln m, the first factor exact.
  const ScaledExp p = scaled_exp(two_product(y, e), dd_mul(split.mantissa_log, y));
  return round_scaled(dd_add(p.expm1_reduced, 1.0), p.k);
}

}  // namespace

double portable_pow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const Parity parity = parity_of(y);
  const bool odd = parity == Parity::kOdd;
  if (std::isinf(y)) {
    const double magnitude = std::fabs(x);
    if (magnitude == 1.0) return 1.0;  // (-1)^±inf
    return (magnitude < 1.0) == (y < 0.0) ? kInfinity : 0.0;
  }
  if (x == 0.0) {
    if (y < 0.0) return odd ? std::copysign(kInfinity, x) : kInfinity;
    return odd ? x : 0.0;
  }
  if (std::isinf(x)) {
    if (x > 0.0) return y < 0.0 ? 0.0 : kInfinity;
    if (y < 0.0) return odd ? -0.0 : 0.0;
    return odd ? -kInfinity : kInfinity;
  }
  if (x < 0.0) {
    if (parity == Parity::kNotInteger) return std::numeric_limits<double>::quiet_NaN();
    const double magnitude = positive_power(-x, y);
    return odd ? -magnitude : magnitude;
  }
  return positive_power(x, y);
}

}  // namespace voxkiln
