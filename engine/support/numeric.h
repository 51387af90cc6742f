// The engine's single-precision store and its float-to-integer conversions,
// shared by every unit.
//
// Values kept between steps (filter state, converter window and positions,
// outputs) are 32-bit floats, while the arithmetic between those stores is
// done in double. The store is spelled out through to_single wherever it
// happens, so that nobody folds it away: the stored bits are part of the
// output.
//
// Every conversion to an integer saturates at the int32 limits and gives 0
// for not-a-number, instead of being undefined: only out-of-range input (or
// a cascade whose state has run away) reaches them.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace voxkiln {

// Rounds a double-precision intermediate to the float that is kept.
constexpr float to_single(double value) { return static_cast<float>(value); }

// An integral double brought into int32, saturating outside its range (NaN
// gives 0).
inline int32_t saturate_to_int32(double integral) {
  if (std::isnan(integral)) return 0;
  if (integral <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  if (integral >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(integral);
}

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4). Relies
// on the default rounding mode, which the engine never changes.
inline int32_t round_half_even(double v) { return saturate_to_int32(std::nearbyint(v)); }

// Drops the fraction, toward zero (-2.7 -> -2).
inline int32_t truncate_toward_zero(double v) { return saturate_to_int32(std::trunc(v)); }

}  // namespace voxkiln
