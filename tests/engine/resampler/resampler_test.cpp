// The sample-rate converter and its interpolation kernels, driven as the
// pipeline drives them: set up, push one sample at a time, drain the area.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "resampler/resampler.h"
#include "stage/stage.h"

namespace voxkiln {
namespace {

using testing_support::Converter;
using testing_support::noise;


std::vector<float> ramp(size_t n, double offset, double slope) {
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(offset + slope * static_cast<double>(i));
  return out;
}

// The 16-bit slot that a float output becomes.
double limited_and_rounded(double f) {
  if (f > 32767.0) return 32767.0;
  if (f < -32767.0) return -32767.0;
  return std::nearbyint(f);
}

constexpr int32_t kLinearIndices[] = {0, 4, 8, 12};
constexpr int32_t kLagrangeIndices[] = {1, 5, 9, 13};
constexpr int32_t kSplineIndices[] = {2, 6, 10, 14};

std::vector<int32_t> indices_of(KernelFamily family) {
  switch (family) {
    case KernelFamily::kLinear: return {std::begin(kLinearIndices), std::end(kLinearIndices)};
    case KernelFamily::kLagrange: return {std::begin(kLagrangeIndices), std::end(kLagrangeIndices)};
    default: return {std::begin(kSplineIndices), std::end(kSplineIndices)};
  }
}

// ---------------------------------------------------------------------------
// Output counts per push and the values at input positions.

struct TimingCase {
  const char* name;
  KernelFamily family;
  int32_t src, dst;
  size_t silent;                // pushes before the first output
  size_t first;                 // outputs of the first emitting push
  std::vector<size_t> pattern;  // outputs of each later push, repeating
};

const TimingCase kTimingCases[] = {
    {"linear_equal", KernelFamily::kLinear, 15625, 15625, 1, 1, {1}},
    {"linear_ratio2", KernelFamily::kLinear, 31250, 15625, 1, 1, {0, 1}},
    {"linear_ratio_half", KernelFamily::kLinear, 15625, 31250, 1, 2, {2}},
    {"lagrange_equal", KernelFamily::kLagrange, 15625, 15625, 8, 7, {0, 0, 0, 0, 0, 6}},
    {"lagrange_ratio2", KernelFamily::kLagrange, 31250, 15625, 8, 4, {0, 0, 0, 0, 0, 3}},
    {"lagrange_ratio_half", KernelFamily::kLagrange, 15625, 31250, 8, 14, {0, 0, 0, 0, 0, 12}},
    {"spline_equal", KernelFamily::kSpline, 15625, 15625, 8, 2, {1}},
    {"spline_ratio2", KernelFamily::kSpline, 31250, 15625, 8, 1, {1, 0}},
    {"spline_ratio_half", KernelFamily::kSpline, 15625, 31250, 8, 4, {2}},
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class ResamplerTiming : public testing::TestWithParam<TimingCase> {};

// Every kernel of a family emits the same number of outputs on each push, and
// an output that falls on an input sample reproduces it exactly.
TEST_P(ResamplerTiming, CountsPerPushAndValuesAtInputPositions) {
  const TimingCase& c = GetParam();
  const std::vector<float> input = noise(60, 7, 30000.0f);
  const double step = static_cast<double>(c.src) / c.dst;
  for (int32_t index : indices_of(c.family)) {
    SCOPED_TRACE("kernel " + std::to_string(index));
    Converter conv;
    conv.setup(index, c.src, c.dst);
    std::vector<double> outputs;
    for (size_t i = 0; i < input.size(); ++i) {
      const std::vector<double> got = conv.push(input[i]);
      size_t expected = 0;
      if (i == c.silent) expected = c.first;
      if (i > c.silent) expected = c.pattern[(i - c.silent - 1) % c.pattern.size()];
      ASSERT_EQ(got.size(), expected) << "push " << i + 1;
      outputs.insert(outputs.end(), got.begin(), got.end());
    }
    for (size_t j = 0; j < outputs.size(); ++j) {
      const double t = static_cast<double>(j) * step;
      if (t == std::floor(t)) {
        EXPECT_EQ(outputs[j], input[static_cast<size_t>(t)]) << "output " << j;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, ResamplerTiming, testing::ValuesIn(kTimingCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------
// Values between input positions, against interpolations of the same samples
// computed independently in double precision.

// Cubic spline through y[0..n-1] with M[0] = M[1] / 2 and M[n-1] = M[n-2] / 2,
// by dense Gaussian elimination, evaluated at local position p.
double reference_spline(const float* y, int n, double p) {
  const int rows = n - 2;  // unknowns M[1..n-2]
  std::vector<std::vector<double>> a(rows, std::vector<double>(rows + 1, 0.0));
  for (int r = 0; r < rows; ++r) {
    const int i = r + 1;
    a[r][r] = 4.0;
    if (r > 0) a[r][r - 1] = 1.0;
    if (r + 1 < rows) a[r][r + 1] = 1.0;
    a[r][rows] = 6.0 * (static_cast<double>(y[i + 1]) - 2.0 * y[i] + y[i - 1]);
  }
  a[0][0] += 0.5;                // M[0] = M[1] / 2
  a[rows - 1][rows - 1] += 0.5;  // M[n-1] = M[n-2] / 2
  for (int col = 0; col < rows; ++col) {
    for (int r = col + 1; r < rows; ++r) {
      const double f = a[r][col] / a[col][col];
      for (int k = col; k <= rows; ++k) a[r][k] -= f * a[col][k];
    }
  }
  std::vector<double> m(n, 0.0);
  for (int r = rows - 1; r >= 0; --r) {
    double s = a[r][rows];
    for (int k = r + 1; k < rows; ++k) s -= a[r][k] * m[k + 1];
    m[r + 1] = s / a[r][r];
  }
  m[0] = m[1] / 2.0;
  m[n - 1] = m[n - 2] / 2.0;
  const int k = static_cast<int>(std::floor(p));
  const double b = p - k, a0 = 1.0 - b;
  return a0 * y[k] + b * y[k + 1] + ((a0 * a0 * a0 - a0) * m[k] + (b * b * b - b) * m[k + 1]) / 6.0;
}

// Polynomial through (i, y[i]), i = 0..n, at p, by Neville's scheme.
double reference_lagrange(const float* y, int n, double p) {
  std::vector<double> q(y, y + n + 1);
  for (int level = 1; level <= n; ++level) {
    for (int i = 0; i + level <= n; ++i) {
      q[i] = ((p - i) * q[i + 1] - (p - i - level) * q[i]) / level;
    }
  }
  return q[0];
}

struct ValueCase {
  const char* name;
  int32_t index;
  int32_t window;
  int32_t src, dst;  // chosen so that every output position is exact in single precision
};

const ValueCase kValueCases[] = {
    {"linear_3_to_4", 8, 6, 3, 4},
    {"linear_5_to_4", 8, 6, 5, 4},
    {"lagrange8_3_to_4", 9, 6, 3, 4},
    {"lagrange8_5_to_8", 9, 6, 5, 8},
    {"lagrange12_3_to_8", 9, 12, 3, 8},
    {"spline8_3_to_4", 10, 6, 3, 4},
    {"spline8_5_to_4", 10, 6, 5, 4},
    {"spline8_1_to_8", 10, 6, 1, 8},
    {"spline12_3_to_8", 10, 12, 3, 8},
    {"spline20_5_to_4", 10, 20, 5, 4},
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ResamplerValues : public testing::TestWithParam<ValueCase> {};

TEST_P(ResamplerValues, MatchIndependentInterpolation) {
  const ValueCase& c = GetParam();
  const std::vector<float> input = noise(200, 11, 20000.0f);
  Converter conv;
  conv.setup(c.index, c.src, c.dst, c.window);
  const std::vector<double> outputs = conv.run(input);
  const int n = conv.state().span;
  const KernelFamily family = kernel_family(c.index);
  // Window start of the run that evaluates global time t; each run covers
  // [start + 1, start + 1 + moved), the first one from 0.
  const auto window_start = [&](double t) -> int {
    if (family == KernelFamily::kLinear) return static_cast<int>(std::floor(t));
    const int moved = family == KernelFamily::kLagrange ? n - 2 : n - 7;
    return t < 1.0 ? 0 : static_cast<int>(std::floor((t - 1.0) / moved)) * moved;
  };
  ASSERT_GT(outputs.size(), 100u);
  const double step = static_cast<double>(c.src) / c.dst;
  for (size_t j = 0; j < outputs.size(); ++j) {
    const double t = static_cast<double>(j) * step;
    const int start = window_start(t);
    const float* y = input.data() + start;
    const double p = t - start;
    double expected;
    if (family == KernelFamily::kLinear) expected = y[0] + p * (static_cast<double>(y[1]) - y[0]);
    else if (family == KernelFamily::kLagrange) expected = reference_lagrange(y, n, p);
    else expected = reference_spline(y, n, p);
    // Single-precision stores of the output and, for the spline, of the
    // solve; the inputs reach 20000.
    ASSERT_NEAR(outputs[j], expected, 0.02 + 1e-6 * std::abs(expected)) << "output " << j << " at time " << t;
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ResamplerValues, testing::ValuesIn(kValueCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------
// Constant and ramp inputs at the rates the engine sees.

TEST(ResamplerShapes, ConstantAndRampInputsSurviveEveryFamily) {
  struct Rates {
    int32_t src, dst;
  };
  const Rates rates[] = {{44100, 15625}, {15625, 44100}, {8000, 44100}, {22050, 7813}};
  const int32_t indices[] = {8, 9, 10};
  const int32_t windows[] = {6, 12};
  for (const Rates& r : rates) {
    for (int32_t index : indices) {
      for (int32_t window : windows) {
        SCOPED_TRACE("kernel " + std::to_string(index) + " window " + std::to_string(window) + " rates " +
                     std::to_string(r.src) + "->" + std::to_string(r.dst));
        Converter conv;
        conv.setup(index, r.src, r.dst, window);
        for (double out : conv.run(std::vector<float>(300, 1234.5f))) ASSERT_NEAR(out, 1234.5, 1e-3);

        // A ramp comes out as the ramp at the output positions: it starts at
        // the first input and rises by slope x step per output.
        const double slope = 3.25;
        conv.setup(index, r.src, r.dst, window);
        const std::vector<double> outs = conv.run(ramp(300, -200.0, slope));
        ASSERT_GT(outs.size(), 40u);
        EXPECT_NEAR(outs[0], -200.0, 1e-3);
        const double rise = slope * conv.state().step;
        for (size_t j = 1; j < outs.size(); ++j) ASSERT_NEAR(outs[j] - outs[j - 1], rise, 2e-3) << "output " << j;
      }
    }
  }
}

// The Lagrange kernels hold polynomials of degree up to the span.
TEST(ResamplerShapes, LagrangeReproducesPolynomialsUpToItsDegree) {
  struct Case {
    int32_t window;
    int degree;
  };
  const Case cases[] = {{6, 2}, {6, 5}, {6, 8}, {12, 3}, {12, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.window) + " degree " + std::to_string(c.degree));
    // (u - 0.1)(u - 0.3)... over u = i / 40: values of order one.
    const auto poly = [&](double i) {
      double v = 100.0;
      for (int r = 0; r < c.degree; ++r) v *= (i / 40.0 - 0.1 * (2 * r + 1) / c.degree);
      return v;
    };
    std::vector<float> input(60);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(poly(static_cast<double>(i)));
    Converter conv;
    conv.setup(9, 3, 4, c.window);  // step 0.75: positions exact
    const std::vector<double> outs = conv.run(input);
    ASSERT_GT(outs.size(), 30u);
    for (size_t j = 0; j < outs.size(); ++j) {
      ASSERT_NEAR(outs[j], poly(0.75 * static_cast<double>(j)), 1e-3) << "output " << j;
    }
  }
}

// ---------------------------------------------------------------------------
// Window parameter: the span, the stretch each run evaluates and its slide.

TEST(ResamplerWindow, ParameterSetsSpanEvaluationAndSlide) {
  struct Case {
    int32_t window;
    int32_t span;
  };
  const Case cases[] = {{6, 8},     {7, 8},      {8, 8},         {12, 12},  {-3, 8},
                        {INT_MIN, 8}, {128, 128}, {200, 128}, {INT_MAX, 128}};
  const std::vector<float> input = noise(700, 5, 30000.0f);
  for (const Case& c : cases) {
    // At equal rates: the spline's first run covers [0, n - 6), each later one
    // n - 7 positions after as many pushes; the Lagrange kernel's [0, n - 1)
    // and n - 2.
    struct Family {
      int32_t index;
      int32_t first, moved;
    };
    const Family families[] = {{10, c.span - 6, c.span - 7}, {9, c.span - 1, c.span - 2}};
    for (const Family& f : families) {
      SCOPED_TRACE("window " + std::to_string(c.window) + " kernel " + std::to_string(f.index));
      Converter conv;
      conv.setup(f.index, 15625, 15625, c.window);
      EXPECT_EQ(conv.state().span, c.span);
      std::vector<double> outputs;
      for (size_t i = 0; i < input.size(); ++i) {
        const std::vector<double> got = conv.push(input[i]);
        const auto pushed = static_cast<int32_t>(i + 1);
        int32_t expected = 0;
        if (pushed == c.span + 1) expected = f.first;
        if (pushed > c.span + 1 && (pushed - c.span - 1) % f.moved == 0) expected = f.moved;
        ASSERT_EQ(got.size(), static_cast<size_t>(expected)) << "push " << pushed;
        outputs.insert(outputs.end(), got.begin(), got.end());
      }
      ASSERT_FALSE(outputs.empty());
      for (size_t j = 0; j < outputs.size(); ++j) ASSERT_EQ(outputs[j], input[j]) << "output " << j;
    }
  }
}

// ---------------------------------------------------------------------------
// Refused set-ups.

TEST(ResamplerSetup, RefusedIndexLeavesTheRunningKernelUntouched) {
  const int32_t refused[] = {-1, 16, INT_MIN, INT_MAX};
  const std::vector<float> input = noise(400, 3, 25000.0f);
  Converter reference;
  reference.setup(10, 44100, 15625);
  const std::vector<double> expected = reference.run(input);
  for (int32_t index : refused) {
    SCOPED_TRACE("index " + std::to_string(index));
    Converter conv;
    conv.setup(10, 44100, 15625);
    std::vector<double> outputs;
    for (size_t i = 0; i < input.size(); ++i) {
      conv.push_only(input[i]);
      if (i == 150) {
        const std::vector<double> before = conv.pending();
        conv.setup_refused(index, 8000, 44100, 12, 23);
        ASSERT_EQ(conv.pending(), before);  // undrained outputs stay
      }
      const std::vector<double> got = conv.take();
      outputs.insert(outputs.end(), got.begin(), got.end());
    }
    EXPECT_EQ(outputs, expected);
  }
}

// A rate of 0 or below gives an inert converter: no sample is stored and
// nothing is emitted, whatever is pushed; the next valid set-up works.
TEST(ResamplerSetup, NonPositiveRatesGiveAnInertConverter) {
  struct Rates {
    int32_t src, dst;
  };
  const Rates cases[] = {{0, 15625}, {44100, 0}, {0, 0}, {-44100, 15625}, {44100, -15625}, {INT_MIN, INT_MIN}};
  const std::vector<float> input = noise(100, 9, 1000.0f);
  for (const Rates& r : cases) {
    for (int32_t index : {0, 8, 9, 10}) {
      SCOPED_TRACE("kernel " + std::to_string(index) + " rates " + std::to_string(r.src) + "->" +
                   std::to_string(r.dst));
      Converter conv;
      conv.setup(index, r.src, r.dst);
      EXPECT_TRUE(conv.run(input).empty());
      EXPECT_EQ(conv.state().count, 0);
      conv.setup(index, 15625, 15625);
      EXPECT_FALSE(conv.run(input).empty());
    }
  }
  Converter never_set_up;
  EXPECT_TRUE(never_set_up.run(input).empty());
}

// ---------------------------------------------------------------------------
// The output area.

// A push whose outputs exceed the area fills it and stops there; the run ends
// as at its limit, the window moves on, and later runs emit again.
TEST(ResamplerArea, FullAreaStopsTheRunWithoutWritingPastIt) {
  struct Case {
    int32_t index;
    int32_t src, dst;
    size_t slots;  // outputs the area holds for this kernel's slot
  };
  const Case cases[] = {
      {10, 1, 100000, kResampleOutSlots},     {14, 1, 100000, kResampleOutSlots},
      {9, 1, 100000, kResampleOutSlots},      {8, 1, 100000, kResampleOutSlots},
      {2, 1, 100000, 2 * kResampleOutSlots},  {0, 1, 100000, 2 * kResampleOutSlots},
      {5, 1, 100000, 2 * kResampleOutSlots},  {4, 1, 100000, 2 * kResampleOutSlots},
      // A step too small to move a position of 1 in single precision.
      {10, 1, INT_MAX, kResampleOutSlots},    {9, 1, INT_MAX, kResampleOutSlots},
      {8, 1, INT_MAX, kResampleOutSlots},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kernel " + std::to_string(c.index) + " dst " + std::to_string(c.dst));
    Converter conv;
    conv.setup(c.index, c.src, c.dst);
    const float lower_bound = kernel_family(c.index) == KernelFamily::kLinear ? 0.0f : 1.0f;
    const int32_t threshold = conv.state().span + 1;
    // Fill the window up to its first run, without draining after it.
    for (int32_t i = 0; i < threshold; ++i) conv.push_only(100.0f);
    EXPECT_EQ(conv.pending().size(), c.slots);
    EXPECT_EQ(conv.state().position, lower_bound);
    // With the area full, further runs emit nothing and move on.
    for (int32_t i = 0; i < 3 * threshold; ++i) conv.push_only(100.0f);
    EXPECT_EQ(conv.pending().size(), c.slots);
    EXPECT_GE(conv.state().position, lower_bound);
    EXPECT_TRUE(conv.guard_intact());
    // Drained, the next run fills it again.
    conv.take();
    size_t emitted = 0;
    for (int32_t i = 0; i < threshold && emitted == 0; ++i) emitted = conv.push(100.0f).size();
    EXPECT_EQ(emitted, c.slots);
    EXPECT_TRUE(conv.guard_intact());
  }
}

// A step far above the window's reach: the first run emits its one output at
// position 0, and no later push emits or stalls.
TEST(ResamplerArea, HugeStepEmitsOnlyTheFirstOutput) {
  for (int32_t index : {8, 9, 10}) {
    SCOPED_TRACE("kernel " + std::to_string(index));
    Converter conv;
    conv.setup(index, INT_MAX, 1);
    EXPECT_EQ(conv.run(noise(2000, 4, 100.0f)).size(), 1u);
  }
}

// ---------------------------------------------------------------------------
// 16-bit output stage.

TEST(ResamplerInt16, LimitsAndRoundsEveryStoredValue) {
  struct Case {
    float value;
    int16_t stored;
  };
  const Case cases[] = {
      {-32768.0f, -32767}, {-32767.0f, -32767}, {-32767.4f, -32767}, {-32767.6f, -32767},
      {-1.0e9f, -32767},   {32767.0f, 32767},   {32767.4f, 32767},   {32767.5f, 32767},
      {32768.0f, 32767},   {1.0e9f, 32767},     {2.5f, 2},           {3.5f, 4},
      {-2.5f, -2},         {-0.5f, 0},          {0.49999997f, 0},    {1.5f, 2},
      {-1.5f, -2},         {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  // At equal rates the linear kernel's value is the sample itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Converter conv;
    conv.setup(0, 15625, 15625);
    conv.push(c.value);
    const std::vector<double> out = conv.push(0.0f);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], c.stored);
  }
}

// The value is rounded to single precision before the integer: halfway
// between 2 and the float just above 3 lies a hair above 2.5 in double, which
// single precision makes 2.5, and ties to even make 2.
TEST(ResamplerInt16, RoundsThroughSinglePrecision) {
  Converter conv;
  conv.setup(0, 15625, 31250);
  conv.push(2.0f);
  const std::vector<double> out = conv.push(std::nextafter(3.0f, 4.0f));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], 2.0);
  EXPECT_EQ(out[1], 2.0);
}

// A 16-bit kernel stores what its float counterpart stores, limited and
// rounded, also through a stage filter and on a signal beyond the 16-bit
// range (where the spline overshoots).
TEST(ResamplerInt16, MatchesTheFloatKernelLimitedAndRounded) {
  struct Case {
    int32_t int16_index, float_index, stage_type;
  };
  const Case cases[] = {{0, 8, 0}, {1, 9, 0}, {2, 10, 0}, {5, 13, 0}, {6, 14, 0},
                        {5, 13, 23}, {6, 14, 23}, {5, 13, 20}, {6, 14, 28}};
  std::vector<float> input = noise(500, 21, 45000.0f);
  for (size_t i = 0; i < input.size(); i += 37) input[i] = i % 2 ? 40000.0f : -40000.0f;
  for (const Case& c : cases) {
    for (int32_t window : {6, 12}) {
      SCOPED_TRACE("kernels " + std::to_string(c.int16_index) + "/" + std::to_string(c.float_index) +
                   " stage " + std::to_string(c.stage_type) + " window " + std::to_string(window));
      Converter wide, narrow;
      wide.setup(c.float_index, 15625, 44100, window, c.stage_type);
      narrow.setup(c.int16_index, 15625, 44100, window, c.stage_type);
      const std::vector<double> floats = wide.run(input);
      const std::vector<double> stored = narrow.run(input);
      ASSERT_EQ(stored.size(), floats.size());
      for (size_t j = 0; j < floats.size(); ++j) {
        ASSERT_EQ(stored[j], limited_and_rounded(floats[j])) << "output " << j << ", float " << floats[j];
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Stage filter.

// The stage kernels pass each output, once and in order, through the stage
// filter: a separate filter of the same type, fed the plain kernel's outputs,
// gives the same results.
TEST(ResamplerStage, AppliedOncePerOutputInOrder) {
  struct Case {
    int32_t stage_index, plain_index, stage_type;
  };
  const Case cases[] = {{13, 9, 23}, {14, 10, 23}, {14, 10, 1},  {13, 9, 7},   {14, 10, 28},
                        {5, 9, 23},  {6, 10, 23},  {4, 8, 24},   {4, 8, 20},   {4, 8, 28}};
  std::vector<float> input = noise(400, 17, 45000.0f);
  for (size_t i = 0; i < input.size(); i += 29) input[i] = i % 2 ? 100000.0f : -100000.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE("kernel " + std::to_string(c.stage_index) + " stage " + std::to_string(c.stage_type));
    Converter plain, staged;
    plain.setup(c.plain_index, 44100, 32000, 6, 0);
    staged.setup(c.stage_index, 44100, 32000, 6, c.stage_type);
    const std::vector<double> values = plain.run(input);
    const std::vector<double> got = staged.run(input);
    ASSERT_EQ(got.size(), values.size());

    StageFilter oracle{};
    stage_filter_setup(oracle, 0, c.stage_type, 1);
    const bool int16_slot = c.stage_index < 8;
    const bool limit_first = c.stage_index == 4;
    bool filter_changed_something = false;
    for (size_t j = 0; j < values.size(); ++j) {
      const double v = limit_first ? std::clamp(values[j], -32767.0, 32767.0) : values[j];
      const float filtered = stage_process(oracle, static_cast<float>(v));
      filter_changed_something |= filtered != static_cast<float>(v);
      const double expected = int16_slot ? limited_and_rounded(filtered) : filtered;
      ASSERT_EQ(got[j], expected) << "output " << j;
    }
    EXPECT_TRUE(filter_changed_something) << "stage filter type " << c.stage_type << " passes samples through";
  }
}

// Index 4 limits the value before the stage filter: a mix of three parts of
// the input and one of the previous one (type 24) sees 32767, not 100000.
TEST(ResamplerStage, Index4LimitsBeforeTheFilter) {
  Converter conv;
  conv.setup(4, 15625, 15625, 6, 24);
  conv.push(100000.0f);
  EXPECT_EQ(conv.push(0.0f), std::vector<double>{24575.0});  // (3 x 32767 + 0) / 4 = 24575.25
  EXPECT_EQ(conv.push(0.0f), std::vector<double>{8192.0});   // (3 x 0 + 32767) / 4 = 8191.75
}

// The kernels without a stage filter ignore the type they were set up with;
// index 12 is index 8.
TEST(ResamplerStage, KernelsWithoutStageIgnoreItsType) {
  const std::vector<float> input = noise(300, 13, 30000.0f);
  for (int32_t index : {0, 1, 2, 8, 9, 10, 12}) {
    Converter plain;
    plain.setup(index == 12 ? 8 : index, 44100, 15625, 6, 0);
    const std::vector<double> expected = plain.run(input);
    for (int32_t type : {1, 23, 28, 31}) {
      SCOPED_TRACE("kernel " + std::to_string(index) + " stage " + std::to_string(type));
      Converter conv;
      conv.setup(index, 44100, 15625, 6, type);
      EXPECT_EQ(conv.run(input), expected);
    }
  }
}

}  // namespace
}  // namespace voxkiln
