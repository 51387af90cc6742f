// The filter-bank kernels 3, 7, 11 and 15 and their bank of low-pass designs,
// driven as the pipeline drives a kernel: set up, push one sample at a time,
// drain the area after every push.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "resampler/bank_kernel.h"
#include "converter_fixture.h"
#include "prefilter/prefilter.h"
#include "resampler/resampler.h"

namespace voxkiln {
namespace {

using Outputs = std::vector<double>;
using testing_support::Converter;
using testing_support::noise;

Outputs flatten(const std::vector<Outputs>& per_push) {
  Outputs out;
  for (const Outputs& o : per_push) out.insert(out.end(), o.begin(), o.end());
  return out;
}


// The one-section design every selectable entry (6..10) holds: a Chebyshev
// type I low-pass, 0.05 dB ripple, ripple edge at 3400 Hz, designed here
// with design_filter directly and run with its own running values.
class ReferenceLowpass {
 public:
  explicit ReferenceLowpass(int32_t dst_rate) {
    FilterDesign d{};
    d.sign = kLowpassSign;
    d.family = FilterFamily::kChebyshev;
    d.ripple_db = 0.05;
    design_filter(d, 2, static_cast<double>(dst_rate), 3400.0);
    EXPECT_EQ(d.valid, 1);
    coeffs_ = {static_cast<float>(d.fb1[0]), static_cast<float>(d.fb2[0]), static_cast<float>(d.b0[0]),
               static_cast<float>(d.b1[0]), static_cast<float>(d.b2[0])};
  }

  float step(float in) { return section_step(coeffs_.fb1, coeffs_.fb2, coeffs_.b0, coeffs_.b1, coeffs_.b2, in, w_, w1_, w2_); }

  const BankSection& coeffs() const { return coeffs_; }

 private:
  BankSection coeffs_{};
  float w_ = 0.0f, w1_ = 0.0f, w2_ = 0.0f;
};

bool same_section(const BankSection& a, const BankSection& b) {
  return a.fb1 == b.fb1 && a.fb2 == b.fb2 && a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2;
}

// Gain in dB of sections 0..n-1 of entry `e` of `bank` at `f` Hz.
double bank_gain_db(const BankDesigns& bank, int e, int32_t n, double f, double fs) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / fs);  // z^-1
  std::complex<double> h = 1.0;
  for (int32_t j = 0; j < n; ++j) {
    const BankSection& c = bank.coeffs[e][j];
    h *= (static_cast<double>(c.b0) + static_cast<double>(c.b1) * z1 + static_cast<double>(c.b2) * z1 * z1) /
         (1.0 - static_cast<double>(c.fb1) * z1 - static_cast<double>(c.fb2) * z1 * z1);
  }
  return 20.0 * std::log10(std::abs(h));
}

class FilterBank : public testing::Test {};

// ---------------------------------------------------------------------------
// The designs.

struct DesignCase {
  const char* name;
  float dst_rate;
  int32_t sections[kBankEntryCount];
};

const DesignCase kDesignCases[] = {
    {"at_15625", 15625.0f, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
    {"at_8000", 8000.0f, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}},
    // 3400 Hz is not below half of 6000 or 6800 Hz: entries 9 and 10 are refused.
    {"at_6000", 6000.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"at_6800", 6800.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"at_6801", 6801.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {"at_44100", 44100.0f, {0, 0, 3, 3, 3, 3, 1, 1, 1, 1, 1}},
    {"at_48001", 48001.0f, {3, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1}},
    {"at_96000", 96000.0f, {3, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1}},
    {"at_zero", 0.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"negative", -15625.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"not_a_number", std::numeric_limits<float>::quiet_NaN(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

void PrintTo(const DesignCase& c, std::ostream* os) { *os << c.name; }

class BankDesign : public FilterBank, public testing::WithParamInterface<DesignCase> {};

// Each designed entry is an equal-ripple low-pass with 0.05 dB ripple: -0.05 dB
// at 0 Hz and at its cut-off (edge_rate / 2), never above 0 dB in between,
// and below -1 dB at twice the cut-off where that lies below half the rate.
// A cut-off close to half the rate (entry 0 at 48001 Hz, 10 at 6801 Hz) is
// only checked for its section count: there the single-precision
// coefficients no longer hold the designed response.
TEST_P(BankDesign, SectionCountsAndPassBands) {
  const DesignCase& c = GetParam();
  BankDesigns bank;
  for (int e = 0; e < kBankEntryCount; ++e) bank.section_count[e] = 99;
  design_bank(bank, c.dst_rate);
  for (int e = 0; e < kBankEntryCount; ++e) {
    SCOPED_TRACE("entry " + std::to_string(e));
    ASSERT_EQ(bank.section_count[e], c.sections[e]);
    const int32_t n = bank.section_count[e];
    const double fs = c.dst_rate;
    const double cutoff = kBankEntries[e].edge_rate * 0.5;
    if (n == 0 || cutoff > 0.45 * fs) continue;
    EXPECT_NEAR(bank_gain_db(bank, e, n, 0.0, fs), -0.05, 2e-3);
    EXPECT_NEAR(bank_gain_db(bank, e, n, cutoff, fs), -0.05, 2e-3);
    for (int i = 1; i < 40; ++i) EXPECT_LT(bank_gain_db(bank, e, n, cutoff * i / 40.0, fs), 2e-3);
    if (2.0 * cutoff < fs * 0.5) {
      EXPECT_LT(bank_gain_db(bank, e, n, 2.0 * cutoff, fs), -1.0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, BankDesign, testing::ValuesIn(kDesignCases),
                         [](const testing::TestParamInfo<DesignCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Selection and outputs.

struct SelectionCase {
  const char* name;
  int32_t src, dst;
  int entry;  // kNoBankEntry: linear interpolation
};

const SelectionCase kSelectionCases[] = {
    {"44100_to_15625", 44100, 15625, 6},
    {"44100_to_8000", 44100, 8000, kNoBankEntry},  // entry 6 (15600 Hz) not designed at 8000 Hz
    {"11025_to_16000", 11025, 16000, 7},
    {"3000_to_15625", 3000, 15625, kNoBankEntry},  // below every entry
    {"3000_to_48000", 3000, 48000, kNoBankEntry},
    {"3899_to_3000", 3899, 3000, kNoBankEntry},
    {"48000_to_96000", 48000, 96000, 6},  // entry 0 moves up to 6
    {"15625_to_15625", 15625, 15625, 6},
    {"15600_to_15600", 15600, 15600, kNoBankEntry},  // min_rate not below the destination
    {"8000_to_16000", 8000, 16000, 8},
    {"5200_to_8000", 5200, 8000, 9},
    {"5200_to_6800", 5200, 6800, kNoBankEntry},  // entry 9's design refused
    {"4000_to_6000", 4000, 6000, kNoBankEntry},  // entry 10's design refused
    {"3900_to_6801", 3900, 6801, 10},
    {"22050_to_15625", 22050, 15625, 6},
    {"22050_to_11025", 22050, 11025, kNoBankEntry},  // entry 4 moves up to 6, not designed at 11025 Hz
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class BankSelection : public FilterBank, public testing::WithParamInterface<SelectionCase> {};

// The outputs of each push follow from the held sample (the input pushed one
// push earlier): with a filter, each output is the reference low-pass's next
// response to it; without, the outputs are kernel 8's linear interpolation,
// which also gives the number of outputs per push. 3 and 7 give identical
// 16-bit outputs, 11 and 15 identical float ones, and each 16-bit output is
// the float one wrapped.
TEST_P(BankSelection, OutputsFollowTheSelectedEntry) {
  const SelectionCase& c = GetParam();
  const std::vector<float> input = noise(400, 17, 20000.0f);

  Converter linear;
  linear.setup(8, c.src, c.dst);
  const std::vector<Outputs> linear_out = linear.per_push(input);

  std::vector<Outputs> expected = linear_out;
  ASSERT_TRUE(expected[0].empty());
  if (c.entry != kNoBankEntry) {
    ReferenceLowpass reference(c.dst);
    for (size_t i = 1; i < input.size(); ++i) {
      for (double& v : expected[i]) v = reference.step(input[i - 1]);
    }
  }

  std::vector<Outputs> got[kKernelCount];
  for (int32_t index : {3, 7, 11, 15}) {
    Converter conv;
    conv.setup(index, c.src, c.dst);
    got[index] = conv.per_push(input);
    ASSERT_TRUE(conv.guard_intact());
    EXPECT_EQ(bank_select(conv.state().bank, c.src), c.entry) << "index " << index;
  }
  ASSERT_GT(flatten(expected).size(), 50u);
  EXPECT_EQ(got[11], expected);
  EXPECT_EQ(got[15], got[11]);
  EXPECT_EQ(got[7], got[3]);
  ASSERT_EQ(got[3].size(), got[11].size());
  for (size_t i = 0; i < got[3].size(); ++i) {
    ASSERT_EQ(got[3][i].size(), got[11][i].size()) << "push " << i;
    for (size_t j = 0; j < got[3][i].size(); ++j) {
      ASSERT_EQ(got[3][i][j], round_and_wrap_to_int16(static_cast<float>(got[11][i][j]))) << "push " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, BankSelection, testing::ValuesIn(kSelectionCases),
                         [](const testing::TestParamInfo<SelectionCase>& i) { return std::string(i.param.name); });

// At equal rates every push after the first yields one output, at ratio 1/2
// two, and all outputs of a push filter the same held sample.
TEST_F(FilterBank, OutputsPerPushFilterTheHeldSample) {
  struct Case {
    int32_t src, dst;
    size_t per_push;
  };
  for (const Case& c : {Case{15625, 15625, 1}, Case{8000, 16000, 2}}) {
    SCOPED_TRACE(std::to_string(c.src) + " -> " + std::to_string(c.dst));
    const std::vector<float> input = noise(100, 5, 25000.0f);
    Converter conv;
    conv.setup(11, c.src, c.dst);
    ReferenceLowpass reference(c.dst);
    const std::vector<Outputs> out = conv.per_push(input);
    EXPECT_TRUE(out[0].empty());
    for (size_t i = 1; i < out.size(); ++i) {
      ASSERT_EQ(out[i].size(), c.per_push) << "push " << i;
      for (double v : out[i]) ASSERT_EQ(v, reference.step(input[i - 1])) << "push " << i;
    }
  }
}

// ---------------------------------------------------------------------------
// The bank kept in the converter's state.

// Sets entry 6's section to a pass-through, which no design produces: a run
// that still filters with it shows that the bank was not designed again.
void make_entry6_pass_through(BankDesigns& bank) {
  bank.section_count[6] = 1;
  bank.coeffs[6][0] = BankSection{0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
}

TEST_F(FilterBank, DesignedOncePerDestinationRate) {
  const std::vector<float> input = noise(50, 9, 10000.0f);

  // The first run of a fresh state designs its bank.
  Converter conv;
  EXPECT_EQ(conv.state().bank.design_rate, kBankNotDesigned);
  conv.setup(11, 44100, 15625);
  conv.per_push(input);
  EXPECT_EQ(conv.state().bank.design_rate, 15625);
  EXPECT_TRUE(same_section(conv.state().bank.coeffs[6][0], ReferenceLowpass(15625).coeffs()));

  // A new set-up with the same destination rate reuses it, even from another
  // source rate and kernel index.
  make_entry6_pass_through(conv.state().bank);
  conv.setup(3, 22050, 15625);
  const std::vector<Outputs> out = conv.per_push(input);
  for (size_t i = 1; i < input.size(); ++i) {
    for (double v : out[i]) ASSERT_EQ(v, input[i - 1]) << "push " << i;
  }
  EXPECT_EQ(conv.state().bank.design_rate, 15625);

  // Another destination rate designs again.
  conv.setup(11, 44100, 16000);
  conv.per_push(input);
  EXPECT_EQ(conv.state().bank.design_rate, 16000);
  EXPECT_TRUE(same_section(conv.state().bank.coeffs[6][0], ReferenceLowpass(16000).coeffs()));
}

// Two streams at different destination rates each keep their own bank, so
// interleaving them changes neither.
TEST_F(FilterBank, InterleavedDestinationRatesKeepTheirOwnDesign) {
  const std::vector<float> input = noise(200, 21, 20000.0f);
  Converter alone_a, alone_b;
  alone_a.setup(11, 44100, 15625);
  const std::vector<Outputs> expected_a = alone_a.per_push(input);
  alone_b.setup(11, 44100, 31250);
  const std::vector<Outputs> expected_b = alone_b.per_push(input);

  Converter a, b;
  a.setup(11, 44100, 15625);
  b.setup(11, 44100, 31250);
  std::vector<Outputs> got_a, got_b;
  for (float x : input) {
    got_a.push_back(a.push(x));
    got_b.push_back(b.push(x));
  }
  EXPECT_EQ(got_a, expected_a);
  EXPECT_EQ(got_b, expected_b);
}

// A set-up of a filter-bank index restarts the low-pass from zero: the same
// input after a new set-up gives the same outputs. clear_bank_delay zeroes
// the cells of sections 0..2 and the chain, and nothing else.
TEST_F(FilterBank, SetUpClearsTheRunningValues) {
  const std::vector<float> input = noise(80, 3, 30000.0f);
  Converter conv;
  conv.setup(11, 44100, 15625);
  const std::vector<Outputs> first = conv.per_push(input);
  conv.setup(15, 44100, 15625);
  EXPECT_EQ(conv.per_push(input), first);

  float* const delay = conv.state().bank_delay;
  std::fill(delay, delay + kBankDelayCells, 7.0f);
  clear_bank_delay(conv.state());
  for (int i = 0; i < kBankDelayCells; ++i) {
    const bool used = i >= kBankDelayX || (i % 8) < kBankMaxSections;
    EXPECT_EQ(delay[i], used ? 0.0f : 7.0f) << "cell " << i;
  }
}

// ---------------------------------------------------------------------------
// The 16-bit slot and hostile values.

TEST(BankInt16Slot, KeepsTheLowSixteenBitsOfTheRoundedValue) {
  struct Case {
    float value;
    int16_t stored;
  };
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.0f, 0},           {2.5f, 2},          {3.5f, 4},           {-2.5f, -2},         {-0.5f, 0},
      {32767.0f, 32767},   {32767.5f, -32768}, {32768.0f, -32768},  {-32768.0f, -32768}, {-32769.0f, 32767},
      {65541.0f, 5},       {-65536.5f, 0},     {16777218.0f, 2},    {2147483904.0f, 256}, {-2147483904.0f, -256},
      {1.0e30f, 0},        {-3.0e38f, 0},      {kInf, 0},           {-kInf, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(round_and_wrap_to_int16(c.value), c.stored) << "value " << c.value;
}

// The 16-bit kernels wrap instead of limiting, through the filter and through
// the linear fallback alike.
TEST_F(FilterBank, SixteenBitOutputsWrap) {
  struct Case {
    int32_t src, dst;
  };
  const std::vector<float> input = {60000.0f, 60000.0f, 60000.0f, 60000.0f, -50000.0f, -50000.0f, 70000.0f, 1.0e9f,
                                    std::numeric_limits<float>::quiet_NaN(), 100.0f, 200.0f};
  for (const Case& c : {Case{15625, 15625}, Case{3000, 3000}}) {
    SCOPED_TRACE(std::to_string(c.src) + " -> " + std::to_string(c.dst));
    Converter as_float, as_int16;
    as_float.setup(11, c.src, c.dst);
    as_int16.setup(3, c.src, c.dst);
    const Outputs f = flatten(as_float.per_push(input));
    const Outputs s = flatten(as_int16.per_push(input));
    ASSERT_EQ(f.size(), input.size() - 1);
    ASSERT_EQ(s.size(), f.size());
    bool wrapped = false;
    for (size_t j = 0; j < f.size(); ++j) {
      EXPECT_EQ(s[j], round_and_wrap_to_int16(static_cast<float>(f[j]))) << "output " << j;
      wrapped = wrapped || (f[j] > 32767.0 && s[j] < 0);
    }
    EXPECT_TRUE(wrapped);
  }
}

// A destination rate far above the source rate asks for more outputs in one
// run than the area holds: the run stops at the end of the area.
TEST_F(FilterBank, HugeRateRatioStaysInsideTheArea) {
  for (int32_t index : {3, 11}) {
    for (int32_t src : {48000, 3000}) {
      SCOPED_TRACE("index " + std::to_string(index) + " from " + std::to_string(src));
      Converter conv;
      conv.setup(index, src, std::numeric_limits<int32_t>::max());
      for (float x : noise(6, 1, 30000.0f)) {
        const Outputs out = conv.push(x);
        ASSERT_LE(out.size(), static_cast<size_t>(index >= 8 ? kResampleOutSlots : 2 * kResampleOutSlots));
        ASSERT_TRUE(conv.guard_intact());
      }
    }
  }
}

// The design runs at round-to-nearest whatever rounding the caller left
// set, and the caller's setting is back afterwards.
TEST_F(FilterBank, DesignIsIndependentOfTheCallersRounding) {
  BankDesigns expected;
  design_bank(expected, 44100.0f);

  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    SCOPED_TRACE("rounding mode " + std::to_string(mode));
    BankDesigns bank;
    const int saved = std::fegetround();
    ASSERT_EQ(std::fesetround(mode), 0);
    design_bank(bank, 44100.0f);
    const int after = std::fegetround();
    std::fesetround(saved);
    EXPECT_EQ(after, mode);
    for (int e = 0; e < kBankEntryCount; ++e) {
      ASSERT_EQ(bank.section_count[e], expected.section_count[e]);
      for (int32_t j = 0; j < bank.section_count[e]; ++j) {
        EXPECT_TRUE(same_section(bank.coeffs[e][j], expected.coeffs[e][j])) << "entry " << e << " section " << j;
      }
    }
  }
}

}  // namespace
}  // namespace voxkiln
