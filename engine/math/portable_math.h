// Transcendental functions that give the same bits on every platform.
//
// The filter designs turn these functions' results into coefficients, and the
// coefficients into output bytes, so a last-bit difference between two C
// libraries would make the same conversion differ between builds. Each
// function here is computed from IEEE double +, -, *, / alone, carried in
// double-double arithmetic (about 106 bits) and rounded to double once at the
// end: the result is the correctly rounded value of the exact function, except
// where the exact value lies within about 2^-100 relative of the halfway point
// between two doubles, which no argument the engine forms comes near.
// Correctly rounded results coincide with a C library's wherever the library
// is correctly rounded.
//
// Contract for all of them: the default rounding mode (to nearest) is in
// force, double operations are evaluated in double (SSE2 on x86, never the x87
// unit; the build checks this) and never contracted into fused multiply-adds
// (-ffp-contract=off, which changes the results if left out). Every finite
// input is accepted; zeros, infinities and NaN follow the C library's rules
// (NaN in gives NaN out unless a rule below says otherwise). None allocates,
// keeps state or throws; every loop has a fixed bound, and a call takes under
// a microsecond.
#pragma once

#include <cmath>

namespace voxkiln {

// e^x. Overflows to +inf for x > 709.78, goes through the subnormals below
// x = -708.4 and reaches +0 below x = -745.14. exp(-inf) = +0, exp(+inf) = +inf.
double portable_exp(double x);

// Natural logarithm. x < 0 (including -inf) gives NaN, ±0 gives -inf, +inf
// gives +inf, 1 gives +0. Subnormal x is accepted.
double portable_log(double x);

// x^y, meant for x > 0; all other cases follow C's pow: pow(x, ±0) = 1 and
// pow(1, y) = 1 even for a NaN operand (a signalling one too); a negative finite x gives ±|x|^y for
// an integer y (negative for an odd one) and NaN otherwise; zeros, infinities
// and an infinite y give C's limits. Results beyond the double range overflow
// to ±inf or underflow through the subnormals to ±0. An exact result (x^y
// representable, or halfway between two doubles, possible for an integer
// y >= 2) is returned exactly, halfway cases rounded to even; for a
// non-integer y, exact halfway results (x a perfect power with a short odd
// part, e.g. pow(z*z, 1.5) for an 18-bit z) may round either way. The relative
// error before the final rounding grows to about |y ln x| * 2^-104, i.e. about
// 2^-94 near the overflow limit.
double portable_pow(double x, double y);

// Sine, cosine and tangent of x in radians. Any finite x is reduced exactly
// modulo pi/2 (against 1280 bits of 2/pi), so huge arguments keep full
// accuracy. ±inf gives NaN; sin and tan keep the sign of a zero; cos(±0) = 1.
double portable_sin(double x);
double portable_cos(double x);
double portable_tan(double x);

// Hyperbolic sine and cosine. They overflow to ±inf (cosh: +inf) for
// |x| > 710.47; sinh keeps the sign of a zero, sinh(±inf) = ±inf,
// cosh(±inf) = +inf.
double portable_sinh(double x);
double portable_cosh(double x);

// The square root: IEEE 754 rounds it correctly on every platform already.
// Negative x gives NaN, sqrt(-0) = -0.
inline double portable_sqrt(double x) { return std::sqrt(x); }

}  // namespace voxkiln
