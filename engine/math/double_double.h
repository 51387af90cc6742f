// Double-double arithmetic for the portable transcendental functions.
//
// A DoubleDouble is the unevaluated sum hi + lo of two doubles, normalised so
// that hi is that sum rounded to double (|lo| <= ulp(hi) / 2): about 106
// significant bits. The building blocks are the error-free transformations of
// Knuth (two_sum) and Dekker (split and two_product); they are exact only if
// every double operation is rounded to nearest and to double precision, with
// no fused multiply-add. The build guarantees the latter (SSE2 math on x86,
// -ffp-contract=off); the default rounding mode is the caller's contract.
//
// The arithmetic operations are accurate to a few units of u^2 = 2^-106
// relative to the exact result (bounds after Joldes, Muller and Popescu,
// "Tight and rigorous error bounds for basic building blocks of double-word
// arithmetic", 2017). The functions built on them accumulate a few dozen such
// errors, about 2^-100 at worst.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>

namespace voxkiln {

static_assert(std::numeric_limits<double>::is_iec559, "the portable math needs IEEE 754 doubles");
static_assert(FLT_EVAL_METHOD == 0,
              "the portable math needs every double operation rounded to double (no x87 excess "
              "precision): build with SSE2 math");

struct DoubleDouble {
  double hi;
  double lo;
};

// Exact for any finite a, b: a + b == s + e.
constexpr DoubleDouble two_sum(double a, double b) {
  const double s = a + b;
  const double b_part = s - a;
  const double e = (a - (s - b_part)) + (b - b_part);
  return {s, e};
}

// Exact when |a| >= |b| or a == 0: a + b == s + e.
constexpr DoubleDouble quick_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// Veltkamp's split: a == hi + lo with at most 26 significant bits in each.
// |a| must stay below 2^995, or the scaled copy overflows.
constexpr DoubleDouble split(double a) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double c = kSplitter * a;
  const double hi = c - (c - a);
  return {hi, a - hi};
}

// Dekker's product: a * b == p + e exactly, for |a|, |b| < 2^995 and a
// product clear of the subnormal range.
constexpr DoubleDouble two_product(double a, double b) {
  const double p = a * b;
  const DoubleDouble as = split(a);
  const DoubleDouble bs = split(b);
  const double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, e};
}

constexpr DoubleDouble dd_negate(DoubleDouble a) { return {-a.hi, -a.lo}; }

// a + b for a double b, error <= 2u^2.
constexpr DoubleDouble dd_add(DoubleDouble a, double b) {
  const DoubleDouble s = two_sum(a.hi, b);
  return quick_two_sum(s.hi, s.lo + a.lo);
}

// a + b, error <= 3u^2 even under cancellation (the accurate sum, which adds
// the low parts with their own error term).
constexpr DoubleDouble dd_add(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = two_sum(a.hi, b.hi);
  const DoubleDouble t = two_sum(a.lo, b.lo);
  const DoubleDouble u = quick_two_sum(s.hi, s.lo + t.hi);
  return quick_two_sum(u.hi, u.lo + t.lo);
}

constexpr DoubleDouble dd_sub(DoubleDouble a, DoubleDouble b) { return dd_add(a, dd_negate(b)); }

// a * b for a double b, error <= 2u^2.
constexpr DoubleDouble dd_mul(DoubleDouble a, double b) {
  const DoubleDouble p = two_product(a.hi, b);
  return quick_two_sum(p.hi, p.lo + a.lo * b);
}

// a * b, error <= 7u^2.
constexpr DoubleDouble dd_mul(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = two_product(a.hi, b.hi);
  return quick_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// a / b for a nonzero double b, error <= 4u^2: the quotient of the high parts
// corrected by the exact remainder.
constexpr DoubleDouble dd_div(DoubleDouble a, double b) {
  const double q1 = a.hi / b;
  const DoubleDouble p = two_product(q1, b);
  const DoubleDouble r = two_sum(a.hi, -p.hi);
  const double remainder = ((r.lo - p.lo) + a.lo) + r.hi;
  return quick_two_sum(q1, remainder / b);
}

// a / b for a nonzero b, error <= about 5u^2: three partial quotients, each
// from the remainder the previous ones leave.
constexpr DoubleDouble dd_div(DoubleDouble a, DoubleDouble b) {
  const double q1 = a.hi / b.hi;
  DoubleDouble r = dd_sub(a, dd_mul(b, q1));
  const double q2 = r.hi / b.hi;
  r = dd_sub(r, dd_mul(b, q2));
  const double q3 = r.hi / b.hi;
  return dd_add(quick_two_sum(q1, q2), q3);
}

// The one rounding of a normalised double-double to double: its high part.
constexpr double round_to_double(DoubleDouble a) { return a.hi + a.lo; }

// 2^k as a double, for -1022 <= k <= 1023.
constexpr double power_of_two(int k) {
  return std::bit_cast<double>(static_cast<uint64_t>(k + 1023) << 52);
}

// x * 2^k, exact whenever the result is a normal double (or zero); overflows
// to ±inf. For -2200 <= k <= 2200; applied in up to three exact steps so that
// no step leaves the double range early.
constexpr double scale_by_power_of_two(double x, int k) {
  while (k > 1023) {
    x *= power_of_two(1023);
    k -= 1023;
  }
  while (k < -1022) {
    x *= power_of_two(-1022);
    k += 1022;
  }
  return x * power_of_two(k);
}

// The binary exponent of a finite nonzero normal x: x = f * 2^e with
// 1 <= |f| < 2.
constexpr int binary_exponent(double x) {
  return static_cast<int>((std::bit_cast<uint64_t>(x) >> 52) & 0x7ff) - 1023;
}

}  // namespace voxkiln
