// Numeric helpers of the stage filter routines. Each names one subtlety of
// the arithmetic so that it stays visible where it is used: single-precision
// stores, rounding versus truncation, truncating division versus shifts, and
// 32-bit wrap-around.
#pragma once

#include <cstdint>
#include <cstring>

#include "support/numeric.h"
#include "stage/stage.h"

namespace voxkiln::stage_numeric {

// --- Cells -----------------------------------------------------------------
// Cells are read and written through memcpy so that the bits are taken as
// they stand whichever member of the union was last written (set-up writes
// its initial value as an int32 even into cells the float routines read).

inline int32_t load_int(const StageCell& cell) {
  int32_t v;
  std::memcpy(&v, &cell, sizeof v);
  return v;
}

inline void store_int(StageCell& cell, int32_t v) { std::memcpy(&cell, &v, sizeof v); }

inline float load_float(const StageCell& cell) {
  float v;
  std::memcpy(&v, &cell, sizeof v);
  return v;
}

inline void store_float(StageCell& cell, float v) { std::memcpy(&cell, &v, sizeof v); }

// A double over two consecutive cells starting at `first`. The cells are only
// 4-byte aligned inside the record, so the bytes are copied.
inline double load_double(const StageCell* area, int first) {
  double v;
  std::memcpy(&v, area + first, sizeof v);
  return v;
}

inline void store_double(StageCell* area, int first, double v) { std::memcpy(area + first, &v, sizeof v); }

// The j-th signed 16-bit value packed from the first byte of cell `first`.
inline int16_t load_packed_int16(const StageCell* area, int first, int j) {
  int16_t v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(area + first) + j * sizeof v, sizeof v);
  return v;
}

inline void store_packed_int16(StageCell* area, int first, int j, int16_t v) {
  std::memcpy(reinterpret_cast<unsigned char*>(area + first) + j * sizeof v, &v, sizeof v);
}

// --- Rings -----------------------------------------------------------------

// The ring cell k places after the oldest of the previous n values, for a
// ring whose next write goes to `index`: (index - n + k) mod 8.
inline int ring_cell(int32_t index, int32_t n, int32_t k) {
  return static_cast<int>((static_cast<uint32_t>(index) - static_cast<uint32_t>(n) + static_cast<uint32_t>(k)) &
                          kStageRingMask);
}

inline int32_t ring_next(int32_t index) { return (index + 1) & kStageRingMask; }

// --- Float to integer ----------------------------------------------------------
// (saturate_to_int32, round_half_even and truncate_toward_zero: numeric.h)

// Rounds to single precision first, then to the nearest integer with halves
// to even: the float step can move a value onto or off a half.
inline int32_t round_via_float(double v) { return round_half_even(to_single(v)); }

// --- 32-bit integer arithmetic -------------------------------------------------
// Sums and products of integers are 32-bit and wrap (two's complement), so
// that out-of-range samples (or a cascade loaded with unstable coefficients)
// give defined, if meaningless, results. 16-bit samples through the
// fixed-coefficient routines never make them wrap.

inline int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Division with the quotient truncated toward zero (-3 / 2 = -1). Not a
// shift: a >> 1 would give -2. `divisor` is a positive power of two.
inline int32_t div_toward_zero(int32_t a, int32_t divisor) { return a / divisor; }

// Arithmetic right shift, rounding toward minus infinity (-3 >> 1 = -2).
inline int32_t shift_floor(int32_t a, int bits) { return a >> bits; }

// avg(a, b) of the integer routines: (a + b) / 2, truncated toward zero.
inline int32_t average(int32_t a, int32_t b) { return div_toward_zero(wrap_add(a, b), 2); }

// avg(a, b) of the float routines: (a + b) * 0.5 in double, kept as a float.
inline float average(float a, float b) { return to_single((static_cast<double>(a) + b) * 0.5); }

// Clamps a double to [lo, hi]; NaN passes through.
inline double clamp_double(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline int32_t clamp_int(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace voxkiln::stage_numeric
