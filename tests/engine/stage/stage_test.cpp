// Stage filters: every slot in both variants against figures worked out by
// hand or from the filter definitions, the type decoding, what the set-up and
// the routines may write, and the constant tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "stage/stage.h"

namespace voxkiln {
namespace {

constexpr bool kInt = false;
constexpr bool kFloat = true;

// A record as it lives in the engine's zero-filled state.
StageFilter fresh_record() {
  StageFilter f;
  std::memset(&f, 0, sizeof f);
  return f;
}

// Runs `inputs` through `f` in the variant it was set up for; samples travel
// as doubles (integral for the integer variant).
std::vector<double> run(StageFilter& f, bool use_float, const std::vector<double>& inputs) {
  std::vector<double> out;
  for (double x : inputs) {
    if (use_float) {
      out.push_back(stage_process(f, static_cast<float>(x)));
    } else {
      out.push_back(stage_process(f, static_cast<int32_t>(x)));
    }
  }
  return out;
}

// --- Sequences ---------------------------------------------------------------

struct SequenceCase {
  const char* name;
  int32_t type;
  bool use_float;
  int32_t initial;
  std::vector<double> inputs;
  std::vector<double> expected;  // exact: float outputs are compared bit for bit
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class StageSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(StageSequence, ProducesExpectedOutputs) {
  const SequenceCase& c = GetParam();
  StageFilter f = fresh_record();
  stage_filter_setup(f, c.initial, c.type, c.use_float ? 1 : 0);
  const std::vector<double> out = run(f, c.use_float, c.inputs);
  ASSERT_EQ(out.size(), c.expected.size());
  for (size_t n = 0; n < out.size(); ++n) EXPECT_EQ(out[n], c.expected[n]) << "sample " << n;
}

// Float expectations that are not small binary fractions are the exact float
// results, written as doubles.
const SequenceCase kSequences[] = {
    // Pass-through.
    {"type0_int", 0, kInt, 0, {5, -7, 32767, -32768}, {5, -7, 32767, -32768}},
    {"type0_float", 0, kFloat, 0, {1.5, -7.25, 32767, -32768}, {1.5, -7.25, 32767, -32768}},
    // Two-cell averagers; integer halves truncate toward zero (-1 / 2 = 0).
    {"type1_int_truncates", 1, kInt, 0, {-1, 1, -3}, {0, 0, -1}},
    {"type1_float", 1, kFloat, 0, {-1, 1, -3}, {-0.5, 0, -1}},
    {"type2_int", 2, kInt, 0, {8, 8, 8}, {4, 6, 7}},
    {"type2_float", 2, kFloat, 0, {8, 8, 8}, {4, 6, 7}},
    {"type3_int", 3, kInt, 0, {8, 8, 8}, {4, 5, 5}},
    {"type3_float", 3, kFloat, 0, {8, 8, 8}, {4, 5, 5.75}},
    {"type4_int", 4, kInt, 0, {8, 8, 8}, {2, 5, 6}},
    {"type4_float", 4, kFloat, 0, {8, 8, 8}, {2, 5, 6.5}},
    {"type5_int", 5, kInt, 0, {8, 8, 8}, {2, 4, 5}},
    {"type5_float", 5, kFloat, 0, {8, 8, 8}, {2, 4, 5.5}},
    {"type6_int", 6, kInt, 0, {8, 8, 8}, {2, 3, 4}},
    {"type6_float", 6, kFloat, 0, {8, 8, 8}, {2, 3.5, 4.625}},
    // Moving means: the current input shows only in the next output.
    {"type7_int_lags", 7, kInt, 0, {3, 3, 3, 3}, {0, 1, 2, 3}},
    {"type7_float_lags", 7, kFloat, 0, {3, 3, 3, 3}, {0, 1, 2, 3}},
    // 0.5 -> 0, 2.5 -> 2, 3.5 -> 4: halves go to the even neighbour.
    {"type8_int_ties_even_down", 8, kInt, 0, {2, 3, 2, 3, 0}, {0, 0, 1, 2, 2}},
    {"type8_int_ties_even_up", 8, kInt, 0, {3, 4, 3, 4, 0}, {0, 1, 2, 2, 4}},
    {"type8_float", 8, kFloat, 0, {2, 3, 2, 3, 0}, {0, 0.5, 1.25, 1.75, 2.5}},
    {"type11_int_length7", 11, kInt, 0, {7, 7, 7, 7, 7, 7, 7, 7}, {0, 1, 2, 3, 4, 5, 6, 7}},
    {"type11_float_length7", 11, kFloat, 0, {7, 7, 7, 7, 7, 7, 7, 7}, {0, 1, 2, 3, 4, 5, 6, 7}},
    // Comb means: a cell averages the new input with its value of eight
    // calls earlier (the initial value at first; -15 / 2 = -7, not -8).
    {"type12_int_comb_initial", 12, kInt, -10, {-5, -5, -5, -5}, {-10, -9, -8, -7}},
    {"type12_int_comb_wraps", 12, kInt, 0, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}, {0, 1, 2, 3, 3, 3, 3, 3, 3, 3, 4}},
    {"type12_float_comb_wraps",
     12,
     kFloat,
     0,
     {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
     {0, 0.5, 1, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.75, 2}},
    // Weighted sums: impulse responses are the weights, newest input last.
    {"type17_int", 17, kInt, 0, {4, 0, 0, 0, 0}, {0, 1, 2, 1, 0}},
    {"type17_float", 17, kFloat, 0, {4, 0, 0, 0, 0}, {0, 1, 2, 1, 0}},
    {"type18_int", 18, kInt, 0, {20, 0, 0, 0, 0, 0}, {0, 5, 6, 4, 5, 0}},
    {"type18_float", 18, kFloat, 0, {20, 0, 0, 0, 0, 0}, {0, 5, 6, 4, 5, 0}},
    {"type19_int", 19, kInt, 0, {9, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 2, 1, 0}},
    {"type19_float", 19, kFloat, 0, {9, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 2, 1, 0}},
    // The six weights sum to 1.0333: a constant settles above itself.
    {"type20_int_gain", 20, kInt, 0, {3000, 3000, 3000, 3000, 3000, 3000, 3000}, {0, 300, 800, 1550, 2300, 2800, 3100}},
    {"type20_float_gain",
     20,
     kFloat,
     0,
     {3000, 3000, 3000, 3000, 3000, 3000, 3000},
     {0, 300, 800, 1550, 2300, 2800, 3100}},
    {"type21_int", 21, kInt, 0, {16, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 3, 2, 1, 0}},
    {"type21_float", 21, kFloat, 0, {16, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 3, 2, 1, 0}},
    // Residual filter: -400 from a fresh record, halved twice by slot 4.
    {"type22_int",
     22,
     kInt,
     0,
     {1000, 1000, 1000, -500, 0, 0, 0, 0, 0},
     {-100, -480, -975, -1182, -763, 20, 591, 705, 380}},
    // The residual reaches 94502 and is clamped to 32767 before slot 4.
    {"type22_int_clamps",
     22,
     kInt,
     0,
     {32767, 32767, -32768, -32768, -32768, -32768, 0},
     {-3276, -13106, -21462, -10239, 10281, 21523, 27145}},
    {"type22_float_three_cell_sum", 22, kFloat, 0, {4, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 1, 0, 0, 0, 0, 0}},
    // Two-tap mixes; integer eighths and quarters truncate toward zero.
    {"type23_int", 23, kInt, 0, {8, 0, -8, 1}, {5, 3, -5, -2}},
    {"type23_float", 23, kFloat, 0, {8, 0, -8, 1}, {5, 3, -5, -2.375}},
    {"type24_int", 24, kInt, 0, {4, 0, -1, -2}, {3, 1, 0, -1}},
    {"type24_float", 24, kFloat, 0, {4, 0, -1, -2}, {3, 1, -0.75, -1.75}},
    {"type25_int", 25, kInt, 0, {8, 0, -1, 0}, {7, 1, 0, 0}},
    {"type25_float", 25, kFloat, 0, {8, 0, -1, 0}, {7, 1, -0.875, -0.125}},
    // Emphasis with the seven-tap low-pass: high-pass weight 1.75 and scale
    // 348/512 against 1.8 and 0.68.
    {"type26_int", 26, kInt, 0, {1000, 1000, 0, -1000, 500, 0, 0, 0}, {467, 875, 660, -57, 119, 206, 156, 35}},
    {"type26_float",
     26,
     kFloat,
     0,
     {1000, 1000, 0, -1000, 500, 0, 0, 0},
     {476, 892.0098876953125, 672.2103271484375, -60.918853759765625, 116.96463012695312, 204.01918029785156,
      153.335693359375, 31.849937438964844}},
    {"type27_int", 27, kInt, 0, {1000, 1000, 0, -1000, 500, 0}, {343, 598, 442, -17, 156, 113}},
    {"type27_float",
     27,
     kFloat,
     0,
     {1000, 1000, 0, -1000, 500, 0},
     {343.75, 598.57177734375, 442.98828125, -17.368133544921875, 156.06039428710938, 112.799560546875}},
    // A fresh cascade has all-zero coefficients.
    {"type29_int_fresh", 29, kInt, 0, {1000, -1000, 32767, -32768}, {0, 0, 0, 0}},
    {"type29_float_fresh", 29, kFloat, 0, {1000, -1000, 32767, -32768}, {0, 0, 0, 0}},
    // Sine shaper: pi/2 outside the sine (integer) or inside it (float).
    // -26111.499 becomes the float -26111.5 and goes to the even -26112.
    {"type30_int",
     30,
     kInt,
     0,
     {0, 1, -1, 25362, 32767, -32768, -30061, -28787},
     {0, 1, -1, 23713, 27091, -27092, -26112, -25546}},
    {"type30_float",
     30,
     kFloat,
     0,
     {0, 25361.658203125, 32767, -32768, 1000},
     {0, 17939.703125, 16085.603515625, -16085.111328125, 1110.40087890625}},
    // First-order sections: r about 34553 clamps to 32767, and the lower
    // bound is -32767.
    {"type31_int_clamps",
     31,
     kInt,
     0,
     {32767, 32767, 32767, -32768, -32768, -32768, 1000, 0},
     {29317, 32767, 32767, -24083, -32767, -32767, -4341, 160}},
    {"type31_float_clamps",
     31,
     kFloat,
     0,
     {32767, 32767, 32767, -32768, -32768, -32768, 1000, 0},
     {29317.47265625, 32767, 32767, -24082.80078125, -32767, -32767, -4341.00146484375, 159.78170776367188}},
    {"type32_int",
     32,
     kInt,
     0,
     {32767, 32767, 32767, -32768, -32768, -32768, 1000, 0},
     {978, 31144, 31144, 29188, -31145, -31145, -30137, 921}},
    {"type32_float",
     32,
     kFloat,
     0,
     {32767, 32767, 32767, -32768, -32768, -32768, 1000, 0},
     {977.9353637695312, 31143.8515625, 31143.8515625, 29187.951171875, -31144.802734375, -31144.802734375,
      -30136.9921875, 920.6188354492188}},
    {"type33_int",
     33,
     kInt,
     0,
     {32767, 32767, 32767, -32768, -32768, -32768, 1000, 0},
     {28659, 32767, 32767, -23915, -32767, -32767, -3870, 145}},
    {"type33_float",
     33,
     kFloat,
     0,
     {32767, 32767, 32767, -32768, -32768, -32768, 1000, 0},
     {28658.654296875, 32767, 32767, -23915.3046875, -32767, -32767, -3869.748779296875, 144.78662109375}},
};

INSTANTIATE_TEST_SUITE_P(AllSlots, StageSequence, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<SequenceCase>& test) { return std::string(test.param.name); });

// --- Type 28: 65-tap FIR --------------------------------------------------------

// The response to an impulse is the impulse itself, then the taps: a
// symmetric low-pass of unit gain at DC, whose taps 0, 1, 31 and 32 are
// pinned (the rest follow from the symmetry and the mirrored half).
TEST(StageFir65, ImpulseResponseIsTheInputThenTheTaps) {
  for (bool use_float : {kInt, kFloat}) {
    SCOPED_TRACE(use_float ? "float" : "int");
    StageFilter f = fresh_record();
    stage_filter_setup(f, 0, 28, use_float);
    std::vector<double> inputs(kStageFir65TapCount + 2, 0.0);
    inputs[0] = 1000;
    const std::vector<double> out = run(f, use_float, inputs);
    EXPECT_EQ(out[0], 1000);
    double sum = 0.0;
    for (int k = 0; k < kStageFir65TapCount; ++k) {
      const float tap = static_cast<float>(1000.0 * stage_fir65_taps[k]);
      EXPECT_EQ(out[k + 1], use_float ? tap : std::nearbyint(tap)) << "tap " << k;
      EXPECT_EQ(out[k + 1], out[kStageFir65TapCount - k]) << "tap " << k;
      sum += stage_fir65_taps[k];
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    EXPECT_EQ(out[kStageFir65TapCount + 1], 0);  // the impulse has left the line
  }
  EXPECT_EQ(stage_fir65_taps[0], 0.0f);
  EXPECT_EQ(stage_fir65_taps[1], 0.00052266f);
  EXPECT_EQ(stage_fir65_taps[31], 0.09225255f);
  EXPECT_EQ(stage_fir65_taps[32], 0.90605336f);
}

TEST(StageFir65, ConstantSettlesAtTwiceItself) {
  for (bool use_float : {kInt, kFloat}) {
    SCOPED_TRACE(use_float ? "float" : "int");
    StageFilter f = fresh_record();
    stage_filter_setup(f, 0, 28, use_float);
    const std::vector<double> out = run(f, use_float, std::vector<double>(80, 1000.0));
    for (size_t n = kStageFir65TapCount - 1; n < out.size(); ++n) EXPECT_NEAR(out[n], 2000.0, 1e-3) << n;
  }
}

// --- Type 29: cascade with coefficients in the record -------------------------------

// Section 0: w = u + 0.5 w1 - 0.25 w2, out = -w + 0.25 w1 + 0.125 w2;
// sections 1..3 negate. So y = w - w1/4 - w2/8 of section 0.
constexpr double kSection0[5] = {0.5, -0.25, -1.0, 0.25, 0.125};
constexpr double kNegate[5] = {0, 0, -1.0, 0, 0};
constexpr double kHalve[5] = {0, 0, 0.5, 0, 0};

class StageCascade : public ::testing::Test {
 protected:
  // Loads the coefficients of sections 0..3 as the variant reads them: Q15
  // int16 values packed from cell 33, or floats in cells 33 + 5k + j.
  void load(bool use_float, const double* const (&sections)[4]) {
    f = fresh_record();
    for (int k = 0; k < 4; ++k) {
      for (int j = 0; j < 5; ++j) {
        const int index = kStageCascadeCoefficientsPerSection * k + j;
        if (use_float) {
          const float v = static_cast<float>(sections[k][j]);
          std::memcpy(&f.cells[kStageCascadeCoefficients + index], &v, sizeof v);
        } else {
          const int16_t q = static_cast<int16_t>(sections[k][j] * 32768.0);
          std::memcpy(reinterpret_cast<unsigned char*>(&f.cells[kStageCascadeCoefficients]) + 2 * index, &q, sizeof q);
        }
      }
    }
    stage_filter_setup(f, 0, 29, use_float);
  }
  StageFilter f;
};

TEST_F(StageCascade, RunsFourSectionsWithTheirOwnCoefficients) {
  for (bool use_float : {kInt, kFloat}) {
    SCOPED_TRACE(use_float ? "float" : "int");
    load(use_float, {kSection0, kNegate, kNegate, kNegate});
    EXPECT_EQ(run(f, use_float, {1024, 0, 0, 0}), (std::vector<double>{1024, 256, -256, -192}));
  }
}

TEST_F(StageCascade, IntegerProductsShiftTowardMinusInfinity) {
  // Four halvings: -1000 -> -500 -> -250 -> -125 -> -63 (floor of -62.5).
  load(kInt, {kHalve, kHalve, kHalve, kHalve});
  EXPECT_EQ(run(f, kInt, {-1000, 1000}), (std::vector<double>{-63, 62}));
  load(kFloat, {kHalve, kHalve, kHalve, kHalve});
  EXPECT_EQ(run(f, kFloat, {-1000, 1000}), (std::vector<double>{-62.5, 62.5}));
}

TEST_F(StageCascade, SetupClearsSectionStateButKeepsCoefficients) {
  for (bool use_float : {kInt, kFloat}) {
    SCOPED_TRACE(use_float ? "float" : "int");
    load(use_float, {kSection0, kNegate, kNegate, kNegate});
    run(f, use_float, {1024, 77, -5});
    stage_filter_setup(f, 0, 29, use_float);
    EXPECT_EQ(run(f, use_float, {1024, 0, 0, 0}), (std::vector<double>{1024, 256, -256, -192}));
  }
}

// --- Type decoding --------------------------------------------------------------------

// Two records with the same prior contents, set up with different types.
bool same_setup(int32_t type_a, int32_t type_b, bool use_float) {
  StageFilter a, b;
  std::memset(&a, 0x5a, sizeof a);
  std::memset(&b, 0x5a, sizeof b);
  stage_filter_setup(a, 0x3c, type_a, use_float);
  stage_filter_setup(b, 0x3c, type_b, use_float);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(StageTypes, AboveThirtyThreeBehavesAsThirtyThree) {
  for (bool use_float : {kInt, kFloat}) {
    for (int32_t type : {34, 40, 1000, std::numeric_limits<int32_t>::max()}) {
      SCOPED_TRACE(type);
      EXPECT_TRUE(same_setup(type, 33, use_float));
      StageFilter a = fresh_record(), b = fresh_record();
      stage_filter_setup(a, 0, type, use_float);
      stage_filter_setup(b, 0, 33, use_float);
      const std::vector<double> inputs = {32767, -32768, 1000, 0, -7};
      EXPECT_EQ(run(a, use_float, inputs), run(b, use_float, inputs));
    }
  }
}

TEST(StageTypes, NegativeIsPassThrough) {
  for (bool use_float : {kInt, kFloat}) {
    for (int32_t type : {-1, -34, std::numeric_limits<int32_t>::min()}) {
      SCOPED_TRACE(type);
      EXPECT_TRUE(same_setup(type, 0, use_float));
      StageFilter f = fresh_record();
      stage_filter_setup(f, 0, type, use_float);
      EXPECT_EQ(f.type, 0);
      EXPECT_EQ(run(f, use_float, {123, -32768}), (std::vector<double>{123, -32768}));
    }
  }
}

// The float residual filter takes the three-cell weighted sum alone: its
// output equals type 17's for any input, while its second ring still fills.
TEST(StageTypes, FloatResidualIgnoresSecondRing) {
  StageFilter residual = fresh_record(), weighted = fresh_record();
  stage_filter_setup(residual, 0, 22, kFloat);
  stage_filter_setup(weighted, 0, 17, kFloat);
  uint32_t seed = 12345;
  for (int n = 0; n < 100; ++n) {
    seed = seed * 1664525u + 1013904223u;
    const float x = static_cast<float>(static_cast<int32_t>(seed >> 16) - 32768);
    ASSERT_EQ(stage_process(residual, x), stage_process(weighted, x)) << n;
    EXPECT_EQ(residual.cells2[n & kStageRingMask].f, x);
  }
  EXPECT_EQ(residual.ring_index2, 100 & kStageRingMask);
}

TEST(StageTypes, SineShaperCurves) {
  // Integer: rises monotonically over the 16-bit range.
  StageFilter f = fresh_record();
  stage_filter_setup(f, 0, 30, kInt);
  int32_t previous = std::numeric_limits<int32_t>::min();
  for (int32_t x = -32768; x <= 32767; ++x) {
    const int32_t y = stage_process(f, x);
    ASSERT_GE(y, previous) << x;
    previous = y;
  }
  // Float: peaks at A where x = S and falls on either side.
  stage_filter_setup(f, 0, 30, kFloat);
  const float peak = stage_process(f, 25361.658f);
  EXPECT_GT(peak, stage_process(f, 24000.0f));
  EXPECT_GT(peak, stage_process(f, 27000.0f));
}

// The previous input `d` of slot 19 is never written by the set-up.
TEST(StageTypes, FirstOrderKeepsPreviousInputAcrossSetup) {
  StageFilter f = fresh_record();
  stage_filter_setup(f, 0, 31, kInt);
  stage_process(f, int32_t{1000});
  stage_filter_setup(f, 0, 31, kInt);
  EXPECT_EQ(stage_process(f, int32_t{0}), 160);  // 0.99864 * 1000 * 0.16
}

// --- What the set-up and the routines write --------------------------------------------

constexpr int32_t kInitial = 0x01020304;

struct Cell {
  int area;  // 1 = cells, 2 = cells2
  int index;
  bool operator<(const Cell& o) const { return area != o.area ? area < o.area : index < o.index; }
};

std::set<Cell> range(int area, int first, int last) {
  std::set<Cell> s;
  for (int i = first; i <= last; ++i) s.insert({area, i});
  return s;
}

std::set<Cell> operator+(std::set<Cell> a, const std::set<Cell>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

const StageCell& cell_of(const StageFilter& f, Cell c) { return c.area == 1 ? f.cells[c.index] : f.cells2[c.index]; }

bool same_bits(const StageCell& a, const StageCell& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every byte different from its neighbours, so that a value shifted into the
// wrong cell shows.
StageFilter sentinel_record() {
  StageFilter f;
  unsigned char bytes[sizeof f];
  for (size_t i = 0; i < sizeof f; ++i) bytes[i] = static_cast<unsigned char>(i * 131 + 7);
  std::memcpy(&f, bytes, sizeof f);
  return f;
}

class StageWrites : public ::testing::TestWithParam<std::tuple<int32_t, bool>> {};

TEST_P(StageWrites, SetupTouchesOnlyTheCellsItNames) {
  const auto [type, use_float] = GetParam();
  const StageFilter before = sentinel_record();
  StageFilter f = before;
  stage_filter_setup(f, kInitial, type, use_float);
  const int32_t slot = stage_slot_of_type(type);

  std::set<Cell> cleared;
  std::set<Cell> parameters;
  if (type == 29) cleared = range(1, 0, 3) + range(1, 8, 11) + range(1, 16, 19);
  if (type == 30) {
    parameters = range(2, 0, 1);
    EXPECT_EQ(f.cells2[kStageShaperScale].f, 25361.658f);
    EXPECT_EQ(f.cells2[kStageShaperAmplitude].f, 17939.703f);
  }
  if (slot == 19) parameters = range(1, 0, 3) + range(1, 6, 7);

  const std::set<Cell> initial = range(1, 0, 7) + range(2, 0, 7);
  for (int area : {1, 2}) {
    for (int i = 0; i < kStageCellCount; ++i) {
      const Cell c{area, i};
      SCOPED_TRACE(::testing::Message() << "area " << area << " cell " << i);
      if (cleared.count(c)) {
        EXPECT_EQ(cell_of(f, c).i, 0);
      } else if (parameters.count(c)) {
        continue;  // slot 19's doubles are checked by StageTables.FirstOrderParameters
      } else if (initial.count(c)) {
        EXPECT_EQ(cell_of(f, c).i, kInitial);
      } else {
        EXPECT_TRUE(same_bits(cell_of(f, c), cell_of(before, c)));
      }
    }
  }

  EXPECT_EQ(f.type, type);
  EXPECT_EQ(f.ring_index, 0);
  EXPECT_EQ(f.ring_index2, 0);
  EXPECT_EQ(f.process.as_int, use_float ? nullptr : stage_int_routines[slot]);
  EXPECT_EQ(f.process.as_float, use_float ? stage_float_routines[slot] : nullptr);

  const int32_t expected_length = (type >= 7 && type <= 21) ? 3 + (type - 7) % 5 : (type == 22 ? 3 : 0);
  EXPECT_EQ(f.length, expected_length);
  EXPECT_EQ(f.length2, type == 22 ? 5 : 0);
  const float* const by_length[] = {stage_weights3.data(), stage_weights4.data(), stage_weights5.data(),
                                    stage_weights6.data(), stage_weights7.data()};
  if (type >= 17 && type <= 22) {
    EXPECT_EQ(f.weights, by_length[f.length - 3]);
  } else {
    EXPECT_EQ(f.weights, before.weights);
  }
  EXPECT_EQ(f.weights2, type == 22 ? stage_residual_weights.data() : before.weights2);
}

// Names each routine's own cells: everything else must survive its calls.
std::set<Cell> cells_written_by_slot(int32_t slot, bool use_float) {
  switch (slot) {
    case 0: case 18: return {};
    case 1: case 2: case 3: case 11: case 12: case 13: return range(1, 0, 0);
    case 4: case 5: case 6: return range(1, 0, 1);
    case 7: case 8: case 9: return range(1, 0, 7);
    case 10: return (use_float ? range(1, 0, 7) : range(1, 0, 1)) + range(2, 0, 7);
    case 14: return range(1, 0, 1) + range(1, 5, 5) + range(1, 7, 7) + range(2, 0, 6);
    case 15: return range(1, 0, 1) + range(1, 5, 5) + range(1, 7, 7);
    case 16: return range(2, 0, kStageFir65TapCount - 1);
    case 17: return range(1, 0, 3) + range(1, 8, 11) + range(1, 16, 19) + range(1, 24, 28);
    default: return range(1, kStageSectionD, kStageSectionD + 1);
  }
}

TEST_P(StageWrites, RoutineTouchesOnlyItsOwnCells) {
  const auto [type, use_float] = GetParam();
  StageFilter f = sentinel_record();
  stage_filter_setup(f, 0, type, use_float);
  const StageFilter before = f;
  run(f, use_float, {1000, -2000, 32767, -32768, 5, 0, 7, -9, 11, 12000, -3});
  const std::set<Cell> own = cells_written_by_slot(stage_slot_of_type(type), use_float);
  for (int area : {1, 2}) {
    for (int i = 0; i < kStageCellCount; ++i) {
      if (own.count({area, i})) continue;
      EXPECT_TRUE(same_bits(cell_of(f, {area, i}), cell_of(before, {area, i}))) << "area " << area << " cell " << i;
    }
  }
  EXPECT_EQ(f.type, before.type);
  EXPECT_EQ(f.length, before.length);
  EXPECT_EQ(f.length2, before.length2);
  EXPECT_EQ(f.weights, before.weights);
  EXPECT_EQ(f.weights2, before.weights2);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, StageWrites,
                         ::testing::Combine(::testing::Range(0, kStageTypeCount), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int32_t, bool>>& test) {
                           return "type" + std::to_string(std::get<0>(test.param)) +
                                  (std::get<1>(test.param) ? "_float" : "_int");
                         });

// Samples far outside the 16-bit range (and NaN or infinities for the float
// routines) have no meaningful result, but every routine must stay defined and
// the clamping routines must keep their bounds.
TEST(StageExtremes, OutOfRangeSamplesStayDefined) {
  const int32_t ints[] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), -1,
                          std::numeric_limits<int32_t>::max()};
  const float floats[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max(), 1.0f};
  for (int32_t type = 0; type < kStageTypeCount; ++type) {
    SCOPED_TRACE(type);
    StageFilter f = fresh_record();
    stage_filter_setup(f, 0, type, kInt);
    for (int32_t x : ints) {
      const int32_t y = stage_process(f, x);
      if (type >= 30) {
        EXPECT_GE(y, type == 30 ? -32768 : -32767);
        EXPECT_LE(y, 32767);
      }
    }
    stage_filter_setup(f, 0, type, kFloat);
    for (float x : floats) {
      const float y = stage_process(f, x);
      if (type >= 30 && !std::isnan(y)) {
        EXPECT_LE(std::fabs(y), 32768.0f);
      }
    }
  }
}

// --- Tables ---------------------------------------------------------------------------

TEST(StageTables, RoutineTablesAreComplete) {
  for (int slot = 0; slot < kStageSlotCount; ++slot) {
    EXPECT_NE(stage_int_routines[slot], nullptr) << slot;
    EXPECT_NE(stage_float_routines[slot], nullptr) << slot;
  }
}

TEST(StageTables, SevenTapsAreASymmetricUnityLowpass) {
  double sum = 0.0;
  for (int i = 0; i < kStageSevenTapCount; ++i) {
    EXPECT_EQ(stage_seven_taps[i], stage_seven_taps[kStageSevenTapCount - 1 - i]) << i;
    sum += stage_seven_taps[i];
  }
  EXPECT_EQ(stage_seven_taps[3], 0.42432183);
  EXPECT_NEAR(sum, 1.0, 1e-7);
}

TEST(StageTables, FirstOrderParameters) {
  struct Row {
    int32_t type;
    double b, c, e;
  };
  const Row rows[] = {{31, 5.592034923389832, 0.9986356886189062, 0.16},
                      {32, 0.031415926535897934, 0.9690724263048106, 0.95},
                      {33, 6.031857894892402, 0.9985284622186918, 0.145}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    StageFilter f = fresh_record();
    stage_filter_setup(f, 0, row.type, kFloat);
    double b, c, e;
    std::memcpy(&b, &f.cells[kStageSectionB], sizeof b);
    std::memcpy(&c, &f.cells[kStageSectionC], sizeof c);
    std::memcpy(&e, &f.cells[kStageSectionE], sizeof e);
    EXPECT_DOUBLE_EQ(b, row.b);
    EXPECT_DOUBLE_EQ(c, row.c);
    EXPECT_EQ(e, row.e);
  }
}

}  // namespace
}  // namespace voxkiln
