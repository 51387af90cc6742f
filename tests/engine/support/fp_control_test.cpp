// The floating-point control setting around the filter-bank designs: under
// whatever setting the caller left (a lowered x87 precision, another rounding
// direction, flushing of tiny values) the scope computes with round-to-nearest
// at full precision, and the caller's setting is back afterwards, bit for bit.
//
// long double is used here only to reach the x87 unit, whose precision field
// the 32-bit Windows math library computes under; on x86-64 nothing else
// runs on it.
#include "support/fp_control.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#if defined(__i386__) || defined(__x86_64__)

namespace {

using voxkiln::FpNearestFullPrecision;

uint16_t X87Control() {
  uint16_t word;
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
  return word;
}

void SetX87Control(uint16_t word) { __asm__ __volatile__("fldcw %0" : : "m"(word)); }

// x87 control word: all exceptions masked (0x3F) and the reserved bit 6,
// which always reads as 1; then precision and rounding.
constexpr uint16_t kX87Masks = 0x007F;
constexpr uint16_t kX87Precision24 = 0x0000;
constexpr uint16_t kX87Precision53 = 0x0200;
constexpr uint16_t kX87Precision64 = 0x0300;
constexpr uint16_t kX87RoundNearest = 0x0000;
constexpr uint16_t kX87RoundDown = 0x0400;
constexpr uint16_t kX87RoundTowardZero = 0x0C00;
// MXCSR: all exceptions masked (0x1F80), rounding, flush-to-zero (0x8000),
// denormals-are-zero (0x0040).
constexpr uint32_t kSseMasks = 0x1F80;
constexpr uint32_t kSseZeroDivideMask = 0x0200;
constexpr uint32_t kSseRoundNearest = 0x0000;
constexpr uint32_t kSseRoundUp = 0x4000;
constexpr uint32_t kSseRoundTowardZero = 0x6000;
constexpr uint32_t kSseFlushToZero = 0x8000;
constexpr uint32_t kSseDenormalsAreZero = 0x0040;

// Results that tell the settings apart: quotients whose rounding differs by
// direction, products that meet or make values below the normal range, and
// an x87 quotient that shows the precision.
struct Observed {
  std::vector<double> sse_quotients;
  double sse_denormal_input;   // a denormal times one: 0 under denormals-are-zero
  double sse_denormal_result;  // a product below the normal range: 0 under flush-to-zero
  long double x87_quotient;

  bool operator==(const Observed&) const = default;
};

Observed Observe() {
  volatile double numerators[] = {1.0, 2.0, -1.0, -2.0, 1.0, 10.0};
  volatile double denominators[] = {3.0, 3.0, 3.0, 3.0, 7.0, 9.0};
  Observed seen;
  for (int i = 0; i < 6; ++i) seen.sse_quotients.push_back(numerators[i] / denominators[i]);
  volatile double denormal = 1.0e-310;
  volatile double one = 1.0;
  volatile double small = 1.0e-300;
  volatile double tiny_factor = 1.0e-10;
  seen.sse_denormal_input = denormal * one;
  seen.sse_denormal_result = small * tiny_factor;
  volatile long double x87_one = 1.0L;
  volatile long double x87_three = 3.0L;
  seen.x87_quotient = x87_one / x87_three;
  return seen;
}

class FpControlTest : public testing::Test {
 protected:
  void SetUp() override {
    original_x87_ = X87Control();
    original_sse_ = _mm_getcsr();
    SetX87Control(kX87Masks | kX87Precision64 | kX87RoundNearest);
    _mm_setcsr(kSseMasks | kSseRoundNearest);
    nearest_full_ = Observe();
  }
  void TearDown() override {
    SetX87Control(original_x87_);
    _mm_setcsr(original_sse_);
  }

  Observed nearest_full_;  // what round-to-nearest at full precision gives

 private:
  uint16_t original_x87_ = 0;
  uint32_t original_sse_ = 0;
};

TEST_F(FpControlTest, ComputesToNearestAtFullPrecisionAndRestoresTheCallersSetting) {
  const struct {
    const char* name;
    uint16_t x87;
    uint32_t sse;
  } settings[] = {
      {"24-bit x87 toward zero, SSE up with flushing", kX87Masks | kX87Precision24 | kX87RoundTowardZero,
       kSseMasks | kSseRoundUp | kSseFlushToZero | kSseDenormalsAreZero},
      {"53-bit x87 down, SSE toward zero", kX87Masks | kX87Precision53 | kX87RoundDown,
       kSseMasks | kSseRoundTowardZero},
      {"SSE zero-divide unmasked", kX87Masks | kX87Precision53 | kX87RoundNearest,
       (kSseMasks & ~kSseZeroDivideMask) | kSseFlushToZero},
      {"already nearest and full", kX87Masks | kX87Precision64 | kX87RoundNearest, kSseMasks | kSseRoundNearest},
  };
  for (const auto& s : settings) {
    SCOPED_TRACE(s.name);
    SetX87Control(s.x87);
    _mm_setcsr(s.sse);
    const Observed callers = Observe();
    // Read after the computations: MXCSR now also holds their sticky
    // exception flags, which are part of the caller's setting.
    const uint16_t x87_before = X87Control();
    const uint32_t sse_before = _mm_getcsr();
    uint32_t sse_inside = 0;
    Observed inside;
    {
      const FpNearestFullPrecision full_precision;
      inside = Observe();
      sse_inside = _mm_getcsr();
    }
    const uint16_t x87_after = X87Control();
    const uint32_t sse_after = _mm_getcsr();
    SetX87Control(kX87Masks | kX87Precision64 | kX87RoundNearest);
    _mm_setcsr(kSseMasks | kSseRoundNearest);

    EXPECT_TRUE(inside == nearest_full_);
    EXPECT_EQ(sse_inside & kSseMasks, s.sse & kSseMasks) << "exception masks are the caller's";
    EXPECT_EQ(x87_before, s.x87);
    EXPECT_EQ(x87_after, x87_before);
    EXPECT_EQ(sse_after, sse_before);
    // The setting the caller chose is in force again (and was a different
    // one, where it differs).
    SetX87Control(s.x87);
    _mm_setcsr(s.sse);
    const Observed after = Observe();
    SetX87Control(kX87Masks | kX87Precision64 | kX87RoundNearest);
    _mm_setcsr(kSseMasks | kSseRoundNearest);
    EXPECT_TRUE(after == callers);
  }
}

TEST_F(FpControlTest, DisturbedSettingsAreTellableApart) {
  // Guards the test above: each disturbed setting changes some observed value.
  SetX87Control(kX87Masks | kX87Precision24 | kX87RoundTowardZero);
  _mm_setcsr(kSseMasks | kSseRoundUp | kSseFlushToZero | kSseDenormalsAreZero);
  const Observed lowered = Observe();
  SetX87Control(kX87Masks | kX87Precision64 | kX87RoundNearest);
  _mm_setcsr(kSseMasks | kSseRoundNearest);
  EXPECT_NE(lowered.sse_quotients, nearest_full_.sse_quotients);
  EXPECT_EQ(lowered.sse_denormal_input, 0.0);
  EXPECT_EQ(lowered.sse_denormal_result, 0.0);
  EXPECT_NE(nearest_full_.sse_denormal_input, 0.0);
  EXPECT_NE(nearest_full_.sse_denormal_result, 0.0);
  EXPECT_NE(lowered.x87_quotient, nearest_full_.x87_quotient);
}

}  // namespace

#endif
