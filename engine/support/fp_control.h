// The floating-point control setting around the filter-bank designs: save the
// caller's setting, switch to round-to-nearest at full precision, and put the
// caller's setting back afterwards.
//
// The library runs inside its caller's process and inherits its setting. On
// x86 two units matter:
//  - the x87 control word: its precision field limits the mantissa of every
//    x87 result (24, 53 or 64 bits) and its rounding field picks the rounding
//    direction. The engine's own arithmetic is compiled for SSE2, but the
//    32-bit Windows math library (tan, sinh, pow, ...) computes on the x87,
//    so a host that lowered the precision (53 bits is the default of many
//    Windows compilers) would change the designed coefficients;
//  - the SSE control register (MXCSR): its rounding field, and the
//    flush-to-zero and denormals-are-zero switches, act on every SSE2 float
//    and double operation.
// "Full precision" is the x87's 64-bit mantissa, and for SSE no flushing of
// tiny values. Exception masks are left as the caller set them.
//
// Elsewhere only the rounding direction is standard (<cfenv>) and that is
// all the setting holds.
#pragma once

#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#else
#include <cfenv>
#endif

namespace voxkiln {

#if defined(__i386__) || defined(__x86_64__)

struct FpControlSetting {
  uint16_t x87_control;  // the x87 control word
  uint32_t sse_control;  // MXCSR; 0 on a target without SSE
};

// x87 control word fields.
inline constexpr uint16_t kX87PrecisionMask = 0x0300;  // bits 8-9
inline constexpr uint16_t kX87Precision64 = 0x0300;    // 64-bit mantissa
inline constexpr uint16_t kX87RoundingMask = 0x0C00;   // bits 10-11; 00 = to nearest
// MXCSR fields.
inline constexpr uint32_t kSseRoundingMask = 0x6000;      // bits 13-14; 00 = to nearest
inline constexpr uint32_t kSseFlushToZero = 0x8000;       // bit 15
inline constexpr uint32_t kSseDenormalsAreZero = 0x0040;  // bit 6

// The "memory" clobbers keep the computations of the scope, which read and
// write memory, between the save and the restore.
inline uint16_t read_x87_control() {
  uint16_t word;
  __asm__ __volatile__("fnstcw %0" : "=m"(word) : : "memory");
  return word;
}

inline void write_x87_control(uint16_t word) { __asm__ __volatile__("fldcw %0" : : "m"(word) : "memory"); }

// A 32-bit target built without SSE (pure x87 code) has no MXCSR to keep.
#if defined(__SSE__)
inline uint32_t read_sse_control() { return _mm_getcsr(); }
inline void write_sse_control(uint32_t word) { _mm_setcsr(word); }
#else
inline uint32_t read_sse_control() { return 0; }
inline void write_sse_control(uint32_t) {}
#endif

// The caller's current setting, for fp_control_restore.
inline FpControlSetting fp_control_save() {
  return FpControlSetting{read_x87_control(), read_sse_control()};
}

// Round-to-nearest with a 64-bit x87 mantissa; SSE to nearest, no flushing.
inline void fp_control_set_nearest_full() {
  const uint16_t x87 = read_x87_control();
  write_x87_control(
      static_cast<uint16_t>((x87 & ~(kX87PrecisionMask | kX87RoundingMask)) | kX87Precision64));
  write_sse_control(read_sse_control() & ~(kSseRoundingMask | kSseFlushToZero | kSseDenormalsAreZero));
}

inline void fp_control_restore(const FpControlSetting& saved) {
  write_x87_control(saved.x87_control);
  write_sse_control(saved.sse_control);
}

#else

struct FpControlSetting {
  int rounding;  // std::fegetround()
};

inline FpControlSetting fp_control_save() { return FpControlSetting{std::fegetround()}; }

inline void fp_control_set_nearest_full() { std::fesetround(FE_TONEAREST); }

inline void fp_control_restore(const FpControlSetting& saved) { std::fesetround(saved.rounding); }

#endif

// Holds round-to-nearest at full precision for its lifetime and restores the
// caller's setting when it goes, on every path out of the scope.
class FpNearestFullPrecision {
 public:
  FpNearestFullPrecision() : saved_(fp_control_save()) { fp_control_set_nearest_full(); }
  ~FpNearestFullPrecision() { fp_control_restore(saved_); }
  FpNearestFullPrecision(const FpNearestFullPrecision&) = delete;
  FpNearestFullPrecision& operator=(const FpNearestFullPrecision&) = delete;

 private:
  FpControlSetting saved_;
};

}  // namespace voxkiln
