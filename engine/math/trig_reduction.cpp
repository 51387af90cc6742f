// Reduction of an angle modulo pi/2 on the bits of 2/pi, in integer
// arithmetic so that it is exact whatever the size of the angle.
#include <bit>
#include <cstdint>

#include "math/series_cores.h"

namespace voxkiln {
namespace {

// Bits 1..1280 of 2/pi after the binary point, the most significant first.
// The largest double, 2^1023 * (2 - 2^-52), needs bits up to 1225.
constexpr uint32_t kTwoOverPiBits[40] = {
    0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041, 0xfe5163ab,
    0xdebbc561, 0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c, 0xfe1deb1c, 0xb129a73e,
    0xe88235f5, 0x2ebb4484, 0xe99c7026, 0xb45f7e41, 0x3991d639, 0x835339f4, 0x9c845f8b,
    0xbdf9283b, 0x1ff897ff, 0xde05980f, 0xef2f118b, 0x5a0a6d1f, 0x6d367ecf, 0x27cb09b7,
    0x4f463f66, 0x9e5fea2d, 0x7527bac7, 0xebe5f17b, 0x3d0739f7, 0x8a5292ea, 0x6bfb5fb1,
    0x1f8d5d08, 0x56033046, 0xfc7b6bab, 0xf0cfbc20, 0x9af4361d,
};

// The argument is multiplied by a 256-bit window of 2/pi: the bits beyond it
// change the product by less than 2^-200 of a quarter turn.
constexpr int kWindowLimbs = 8;
constexpr int kWindowBits = 32 * kWindowLimbs;
constexpr int kProductLimbs = kWindowLimbs + 2;  // times a 53-bit significand
// Limbs of the fraction turned into the double-double: 129 bits or more.
constexpr int kFractionLimbsUsed = 5;

// Bits first .. first + 31 of 2/pi (bit 1 is the first after the binary
// point), bit `first` the most significant of the result.
uint32_t two_over_pi_bits(int first) {
  const int index = first - 1;
  const int word = index / 32;
  const int offset = index % 32;
  const uint64_t pair = (uint64_t{kTwoOverPiBits[word]} << 32) | kTwoOverPiBits[word + 1];
  return static_cast<uint32_t>(pair >> (32 - offset));
}

uint32_t bit_at(const uint32_t (&limbs)[kProductLimbs], int position) {
  return (limbs[position / 32] >> (position % 32)) & 1u;
}

// Clears every bit at or above `position`.
void keep_below(uint32_t (&limbs)[kProductLimbs], int position) {
  const int limb = position / 32;
  limbs[limb] &= (uint32_t{1} << (position % 32)) - 1;
  for (int i = limb + 1; i < kProductLimbs; ++i) limbs[i] = 0;
}

// Two's complement negation over all the limbs.
void negate(uint32_t (&limbs)[kProductLimbs]) {
  uint64_t carry = 1;
  for (uint32_t& limb : limbs) {
    const uint64_t t = uint64_t{static_cast<uint32_t>(~limb)} + carry;
    limb = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
}

}  // namespace

ReducedAngle reduce_half_pi(double x) {
  // x = significand * 2^e with an integer significand of 53 bits.
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int e = static_cast<int>(bits >> 52) - 1075;
  const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);

  // x * 2/pi = sum over k >= 1 of b_k * significand * 2^(e - k). The terms
  // with e - k >= 2 are multiples of 4, whole turns, so the window starts at
  // bit first_bit; in the product of significand and window the binary point
  // lies above bit `point`.
  const int first_bit = e - 1 > 1 ? e - 1 : 1;
  const int point = kWindowBits - 1 - e + first_bit;
  uint32_t window[kWindowLimbs];
  for (int j = 0; j < kWindowLimbs; ++j) {
    window[j] = two_over_pi_bits(first_bit + 32 * (kWindowLimbs - 1 - j));
  }
  const uint32_t factor[2] = {static_cast<uint32_t>(significand),
                              static_cast<uint32_t>(significand >> 32)};
  uint32_t product[kProductLimbs] = {};
  for (int a = 0; a < 2; ++a) {
    uint64_t carry = 0;
    for (int j = 0; j < kWindowLimbs; ++j) {
      // At most (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1: no overflow.
      const uint64_t t = uint64_t{factor[a]} * window[j] + product[a + j] + carry;
      product[a + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    product[a + kWindowLimbs] = static_cast<uint32_t>(carry);
  }

  // The two bits above the point count quarter turns; the fraction below it
  // is taken to the nearest quarter turn, into [-1/2, 1/2].
  int quadrant = static_cast<int>(bit_at(product, point) + 2 * bit_at(product, point + 1));
  const bool round_up = bit_at(product, point - 1) != 0;
  keep_below(product, point);
  if (round_up) {
    ++quadrant;
    negate(product);
    keep_below(product, point);
  }

  // |fraction| = product / 2^point, summed from its leading limb down; every
  // limb and power of two is exact, and the terms are all positive.
  int top = (point - 1) / 32;
  while (top >= 0 && product[top] == 0) --top;
  DoubleDouble fraction = {0.0, 0.0};
  for (int i = top; i >= 0 && i > top - kFractionLimbsUsed; --i) {
    fraction = dd_add(fraction, scale_by_power_of_two(static_cast<double>(product[i]), 32 * i - point));
  }
  const DoubleDouble r = dd_mul(fraction, kHalfPi);
  return {round_up ? dd_negate(r) : r, quadrant & 3};
}

}  // namespace voxkiln
