// Pre-filter designs and cascades: the coefficients and responses of the
// designs the engine runs, the design's refusals, and the bit-exact per-sample
// behaviour of a cascade with its single-precision stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "prefilter/prefilter.h"

namespace voxkiln {
namespace {

constexpr double kFrontEndSourceRate = 44100.0;
// The integer division drops the half before the conversion to double. Written as 15625.0 / 2 it
// would give 7812.5, move each cutoff derived from it and break the six-digit coefficient checks.
constexpr double kFrontEndReference = 15625 / 2;  // destination rate div 2 = 7812

enum class Kind { kLowpass, kHighpass };

// Both design functions take their order and cut from the cascade itself, so the caller sets those
// fields before calling this. Nothing is returned: success or refusal shows in the cascade's
// designed flag.
void design(PreFilterCascade& cascade, Kind kind, double sample_rate, double reference) {
  if (kind == Kind::kLowpass) {
    design_lowpass(cascade, sample_rate, reference);
  } else {
    design_highpass(cascade, sample_rate, reference);
  }
}

// The empty braces zero the whole cascade, so a test that runs it starts from the same state each
// time. A refused design is returned like any other, which is why the callers assert the designed
// flag before they rely on the sections.
PreFilterCascade designed_cascade(Kind kind, int32_t order, float cut,
                                  double sample_rate = kFrontEndSourceRate,
                                  double reference = kFrontEndReference) {
  PreFilterCascade cascade{};
  cascade.order = order;
  cascade.cut = cut;
  design(cascade, kind, sample_rate, reference);
  return cascade;
}

// Gain in dB at `freq` of `sections` in series, from their transfer
// functions (b0 + b1 z^-1 + b2 z^-2) / (1 - fb1 z^-1 - fb2 z^-2).
double gain_db(const std::vector<BiquadSection>& sections, double freq, double sample_rate) {
  // On the unit circle z^-1 at a frequency is a unit vector turned by minus the angle per sample.
  // At 0 Hz it is 1, and at half the sample rate it is -1 up to rounding in std::polar.
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * freq / sample_rate);
  const std::complex<double> z2 = z1 * z1;
  // Sections in series multiply, so the product starts at 1. An empty list therefore reads as 0
  // dB, which looks like a perfect pass band. Callers have to make sure that sections exist first.
  std::complex<double> h = 1.0;
  for (const BiquadSection& s : sections) {
    h *= (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 - s.fb1 * z1 - s.fb2 * z2);
  }
  return 20.0 * std::log10(std::abs(h));
}

// The length comes from prefilter_section_count, the same count the refusal tests see drop to 0,
// so a refused cascade yields an empty list rather than stale coefficients.
std::vector<BiquadSection> sections_of(const PreFilterCascade& cascade) {
  return {cascade.sections, cascade.sections + prefilter_section_count(cascade)};
}

// The design record keeps one array per coefficient, while gain_db wants one struct per section,
// so this regroups them in the field order of BiquadSection. a0 is left out because the transfer
// function in gain_db takes it as 1; the design test checks that it is exactly 1. The caller
// supplies a count no larger than the sections actually written.
std::vector<BiquadSection> sections_of(const FilterDesign& d, int count) {
  std::vector<BiquadSection> out;
  for (int i = 0; i < count; ++i) out.push_back({d.fb1[i], d.fb2[i], d.b0[i], d.b1[i], d.b2[i]});
  return out;
}

// Half a unit in the sixth significant digit of `expected`.
double six_digit_tolerance(double expected) {
  // The exponent of the leading digit minus five is that of the sixth digit. For 0.0692142 the
  // floor of the logarithm is -2, so the tolerance is 0.5e-7; for 1.01826 it is 0, which gives
  // 0.5e-5. An expected value of zero would make the tolerance zero and demand an exact match.
  return 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 5.0);
}

// ---------------------------------------------------------------------------
// The engine's three designs: coefficients to six digits.

struct CoefficientCase {
  // Doubles as the suffix of the test's name, so it has to be unique within its suite and made of
  // letters, digits and underscores, as GoogleTest requires.
  std::string name;
  Kind kind;
  int32_t order;
  float cut;
  // One entry per section in cascade order. Its size is also the section count that the test
  // demands.
  std::vector<BiquadSection> expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of the type. Without it a failure would show the struct as raw bytes.
void PrintTo(const CoefficientCase& c, std::ostream* os) { *os << c.name; }

class PrefilterCoefficients : public testing::TestWithParam<CoefficientCase> {};

TEST_P(PrefilterCoefficients, MatchToSixDigits) {
  const CoefficientCase& c = GetParam();
  const PreFilterCascade cascade = designed_cascade(c.kind, c.order, c.cut);
  ASSERT_TRUE(cascade.designed);
  // This has to stop the test on a mismatch: the loop below indexes the cascade's sections by the
  // size of the expected list.
  ASSERT_EQ(prefilter_section_count(cascade), static_cast<int>(c.expected.size()));
  for (size_t j = 0; j < c.expected.size(); ++j) {
    SCOPED_TRACE("section " + std::to_string(j));
    const BiquadSection& got = cascade.sections[j];
    const BiquadSection& want = c.expected[j];
    EXPECT_NEAR(got.fb1, want.fb1, six_digit_tolerance(want.fb1));
    EXPECT_NEAR(got.fb2, want.fb2, six_digit_tolerance(want.fb2));
    EXPECT_NEAR(got.b0, want.b0, six_digit_tolerance(want.b0));
    EXPECT_NEAR(got.b1, want.b1, six_digit_tolerance(want.b1));
    EXPECT_NEAR(got.b2, want.b2, six_digit_tolerance(want.b2));
  }
}

// Two cases with different cuts share this one section, which is how the suite shows that order 2
// ignores the cut. Its gain at 0 Hz is the sum of the b terms, 0.0896788, over 1 - 1.53403 +
// 0.623713 = 0.089683, which is 1 to within the rounding of the digits.
const BiquadSection kButterworthSection{1.53403, -0.623713, 0.0224197, 0.0448394, 0.0224197};

INSTANTIATE_TEST_SUITE_P(
    FrontEndRates, PrefilterCoefficients,
    testing::Values(
        CoefficientCase{"ChebyshevLowpassOrder4", Kind::kLowpass, 4, 0.48f,
                        {{1.01826, -0.295195, 0.0692142, 0.138428, 0.0692142},
                         {1.16113, -0.645788, 0.121129, 0.242258, 0.121129}}},
        // Order 2 is the Butterworth at 0.3 x reference whatever the cut.
        CoefficientCase{"ButterworthCut048", Kind::kLowpass, 2, 0.48f, {kButterworthSection}},
        CoefficientCase{"ButterworthCut09", Kind::kLowpass, 2, 0.9f, {kButterworthSection}},
        CoefficientCase{"ChebyshevHighpassOrder4", Kind::kHighpass, 4, 0.0625f,
                        {{1.90472, -0.907609, 0.952808, -1.90562, 0.952808},
                         {1.97049, -0.972558, 0.985478, -1.97096, 0.985478}}}),
    [](const auto& test) { return test.param.name; });

// ---------------------------------------------------------------------------
// Their frequency responses, evaluated from the coefficients.

struct ResponseCase {
  std::string name;
  Kind kind;
  int32_t order;
  float cut;
  double freq;
  // Gain in dB of the whole cascade at freq, not of a single section.
  double expected_db;
  // Tight where the design fixes the gain exactly, such as 0 Hz or the cutoff, and 0.1 dB where
  // the expected value is itself given to one decimal.
  double tolerance_db;
};

void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }

class PrefilterResponse : public testing::TestWithParam<ResponseCase> {};

TEST_P(PrefilterResponse, GainAtFrequency) {
  const ResponseCase& c = GetParam();
  const PreFilterCascade cascade = designed_cascade(c.kind, c.order, c.cut);
  ASSERT_TRUE(cascade.designed);
  EXPECT_NEAR(gain_db(sections_of(cascade), c.freq, kFrontEndSourceRate), c.expected_db,
              c.tolerance_db);
}

// The -0.005 dB at 0 Hz can be checked from the order 4 low-pass coefficients above: the two
// sections give 0.99972 and 0.99971 there, a product of about 0.99943, or -0.005 dB. The high-pass
// cutoff is 0.0625 x 7812 = 488.25 Hz, so 244 Hz is about half of it.
INSTANTIATE_TEST_SUITE_P(
    FrontEndRates, PrefilterResponse,
    testing::Values(
        ResponseCase{"LowpassAt0Hz", Kind::kLowpass, 4, 0.48f, 0.0, -0.005, 1e-6},
        ResponseCase{"LowpassAtCutoff", Kind::kLowpass, 4, 0.48f, 0.48 * 7812, -0.005, 1e-6},
        ResponseCase{"LowpassAtReference", Kind::kLowpass, 4, 0.48f, 7812.0, -15.5, 0.1},
        ResponseCase{"ButterworthAt0Hz", Kind::kLowpass, 2, 0.48f, 0.0, 0.0, 1e-9},
        ResponseCase{"ButterworthAtCutoff", Kind::kLowpass, 2, 0.48f, 0.3 * 7812, -3.0103, 1e-4},
        ResponseCase{"HighpassAtCutoff", Kind::kHighpass, 4, 0.0625f, 0.0625 * 7812, -0.005, 1e-6},
        ResponseCase{"HighpassAtHalfCutoff", Kind::kHighpass, 4, 0.0625f, 244.0, -10.7, 0.1},
        ResponseCase{"HighpassAtHalfRate", Kind::kHighpass, 4, 0.0625f, 22050.0, -0.005, 1e-6}),
    [](const auto& test) { return test.param.name; });

TEST(PrefilterResponse, FrontEndLowpassRipplesBelow0dBAndCrosses3dBNear5680Hz) {
  const auto sections = sections_of(designed_cascade(Kind::kLowpass, 4, 0.48f));
  const double cutoff = 0.48 * 7812;
  double peak = -1e9;
  // Steps of 1 Hz from 0 to 3749 Hz, just below the cutoff of 3749.76 Hz. The peak lies at an
  // unknown frequency inside the band, since an even-order Chebyshev response starts at the bottom
  // of its ripple at 0 Hz; sampling the ends alone would miss it.
  for (double f = 0.0; f <= cutoff; f += 1.0) peak = std::max(peak, gain_db(sections, f, kFrontEndSourceRate));
  EXPECT_LE(peak, 1e-9);
  EXPECT_GT(peak, -1e-6);  // the ripple reaches 0 dB inside the pass band

  // The walk starts at the cutoff, where the gain is still near 0 dB, and goes up until it is no
  // longer above -3 dB. It stops less than 1 Hz past the crossing, well inside the 10 Hz
  // tolerance.
  double f = cutoff;
  while (gain_db(sections, f, kFrontEndSourceRate) > -3.0) f += 1.0;
  EXPECT_NEAR(f, 5680.0, 10.0);
}

// ---------------------------------------------------------------------------
// design_filter over both families, both signs, even and odd orders.

struct DesignCase {
  FilterFamily family;
  // Selects the response: a negative value makes a high-pass, the other a low-pass. The tests
  // branch on the sign alone.
  double sign;
  int32_t order;
};

void PrintTo(const DesignCase& c, std::ostream* os) {
  *os << "family " << static_cast<int32_t>(c.family) << ", sign " << c.sign << ", order " << c.order;
}

// Fixture shared by the parameterised cases. The members are protected because GoogleTest turns
// each TEST_P body into a class derived from this one.
class DesignFilter : public testing::TestWithParam<DesignCase> {
 protected:
  static constexpr double kRate = 44100.0;
  static constexpr double kCutoff = 5000.0;
  // Set for both families. The expected gains below use it for Chebyshev alone, so a Butterworth
  // design that let the ripple leak in would miss its edge.
  static constexpr double kRippleDb = 0.5;
  // Far outside what a finished section may hold: left in a0 or in the feedback terms of a section
  // the design should have filled, it fails the checks on that section.
  static constexpr double kSentinel = 12345.0;

  FilterDesign run() const {
    const DesignCase& c = GetParam();
    FilterDesign d{};
    // The fill covers every section the record can hold and comes before the design, so that a
    // section beyond the requested order can be told from one that was written.
    for (int i = 0; i < kFilterMaxSections; ++i) {
      d.a0[i] = d.fb1[i] = d.fb2[i] = d.b0[i] = d.b1[i] = d.b2[i] = kSentinel;
    }
    d.sign = c.sign;
    d.family = c.family;
    d.ripple_db = kRippleDb;
    design_filter(d, c.order, kRate, kCutoff);
    return d;
  }
};

TEST_P(DesignFilter, FillsStableSectionsWithTheRequestedEdge) {
  const DesignCase& c = GetParam();
  const FilterDesign d = run();
  ASSERT_EQ(d.valid, 1);
  EXPECT_EQ(d.order, c.order);
  // For a high-pass the record holds the mirrored frequency: 22050 - 5000 = 17050 Hz. The response
  // is still judged at 5000 Hz below, so both the mirroring and the resulting edge are pinned.
  EXPECT_EQ(d.design_cutoff, c.sign < 0 ? kRate / 2 - kCutoff : kCutoff);

  // An odd order needs one more section for its single remaining pole: order 5 takes 2 + 1 = 3
  // sections, order 40 takes 20.
  const int used = c.order / 2 + c.order % 2;
  for (int i = 0; i < kFilterMaxSections; ++i) {
    SCOPED_TRACE("section " + std::to_string(i));
    if (i >= used) {
      EXPECT_EQ(d.b0[i], kSentinel);  // beyond the design: not written
      continue;
    }
    EXPECT_EQ(d.a0[i], 1.0);
    // Poles inside the unit circle: the stability triangle of 1 - fb1 z^-1 - fb2 z^-2.
    EXPECT_LT(std::fabs(d.fb2[i]), 1.0);
    // The bound on fb1 depends on fb2, so the two must be checked together. With the order 2
    // section listed earlier, 1.53403 is below 1 + 0.623713 = 1.623713 and the section is stable,
    // although fb1 alone is well above 1.
    EXPECT_LT(std::fabs(d.fb1[i]), 1.0 - d.fb2[i]);
  }
  // The last section of an odd order is first-order, so its z^-2 terms must be exactly zero and
  // not merely small. For order 5 that is index 2.
  if (c.order % 2 != 0) {
    EXPECT_EQ(d.fb2[c.order / 2], 0.0);
    EXPECT_EQ(d.b2[c.order / 2], 0.0);
  }

  const auto sections = sections_of(d, used);
  const bool chebyshev = c.family == FilterFamily::kChebyshev;
  // The far end of the pass band, away from the edge: 0 Hz for a low-pass and half the sample rate
  // for a high-pass.
  const double pass_reference = c.sign < 0 ? kRate / 2 : 0.0;
  // An even-order Chebyshev response sits at the bottom of its ripple here, an odd-order one at
  // the top. With 0.5 dB of ripple, order 6 must read -0.5 dB and order 5 must read 0 dB;
  // Butterworth reads 0 dB for either.
  const double at_reference = chebyshev && c.order % 2 == 0 ? -kRippleDb : 0.0;
  // The cutoff means different things to the two families: for Chebyshev it is where the response
  // leaves the ripple band, for Butterworth the half-power point, about -3.0103 dB.
  const double at_edge = chebyshev ? -kRippleDb : -10.0 * std::log10(2.0);
  EXPECT_NEAR(gain_db(sections, pass_reference, kRate), at_reference, 1e-6);
  EXPECT_NEAR(gain_db(sections, kCutoff, kRate), at_edge, 1e-6);
}

std::vector<DesignCase> design_cases() {
  std::vector<DesignCase> cases;
  for (FilterFamily family : {FilterFamily::kButterworth, FilterFamily::kChebyshev}) {
    for (double sign : {kLowpassSign, kHighpassSign}) {
      // Orders 2 and 40 are the ends of the accepted range; the refusal cases below take 1 and 41,
      // just outside. The odd orders exercise the first-order section. Two families, two signs and
      // six orders make 24 cases.
      for (int32_t order : {2, 3, 5, 6, 9, 40}) cases.push_back({family, sign, order});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(FamiliesSignsOrders, DesignFilter, testing::ValuesIn(design_cases()),
                         [](const auto& test) {
                           const DesignCase& c = test.param;
                           // Family, sign and order all go into the name, because GoogleTest needs
                           // names that are unique within the suite.
                           return std::string(c.family == FilterFamily::kButterworth ? "Butterworth"
                                                                             : "Chebyshev") +
                                  (c.sign < 0 ? "Highpass" : "Lowpass") + "Order" +
                                  std::to_string(c.order);
                         });

struct RefusalCase {
  std::string name;
  int32_t order;
  double sample_rate;
  double cutoff;
  // The default lets the cases about order, rate and cutoff omit the family, so that each of them
  // has one thing wrong with it.
  FilterFamily family = FilterFamily::kChebyshev;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class DesignFilterRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(DesignFilterRefusal, LeavesValidAtZeroAndTheRecordUntouched) {
  const RefusalCase& c = GetParam();
  FilterDesign d;
  // A fixed pattern in every byte, padding included, makes any stray store visible and gives the
  // byte comparison at the end defined contents to compare.
  std::memset(&d, 0x5a, sizeof d);
  // Starts at 1 so that the refusal has to clear it; a function that returned early without
  // touching the record would fail.
  d.valid = 1;
  d.sign = kLowpassSign;
  d.ripple_db = 0.005;
  d.family = c.family;
  FilterDesign before;
  // memcpy rather than assignment, since assignment need not copy padding bytes and the comparison
  // covers the whole record.
  std::memcpy(&before, &d, sizeof d);
  before.valid = 0;

  design_filter(d, c.order, c.sample_rate, c.cutoff);
  EXPECT_EQ(d.valid, 0);
  EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);
}

// Every ordered comparison with a NaN is false, so a guard of the form cutoff <= 0 would let one
// through. The NaN cases make sure that the design's checks catch it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Parameters, DesignFilterRefusal,
    testing::Values(RefusalCase{"Order1", 1, 44100.0, 1000.0},
                    RefusalCase{"Order41", 41, 44100.0, 1000.0},
                    RefusalCase{"OrderNegative", -4, 44100.0, 1000.0},
                    RefusalCase{"ZeroSampleRate", 4, 0.0, 1000.0},
                    RefusalCase{"NegativeSampleRate", 4, -44100.0, 1000.0},
                    RefusalCase{"NaNSampleRate", 4, kNaN, 1000.0},
                    RefusalCase{"ZeroCutoff", 4, 44100.0, 0.0},
                    RefusalCase{"NegativeCutoff", 4, 44100.0, -1000.0},
                    RefusalCase{"NaNCutoff", 4, 44100.0, kNaN},
                    RefusalCase{"CutoffAtHalfRate", 4, 44100.0, 22050.0},
                    RefusalCase{"CutoffAboveHalfRate", 4, 44100.0, 30000.0},
                    RefusalCase{"UnknownFamily0", 4, 44100.0, 1000.0, FilterFamily{0}},
                    RefusalCase{"UnknownFamily3", 4, 44100.0, 1000.0, FilterFamily{3}}),
    [](const auto& test) { return test.param.name; });

// ---------------------------------------------------------------------------
// A cascade whose design was refused holds no design and passes its input on.

struct CascadeRefusalCase {
  std::string name;
  Kind kind;
  int32_t order;
  float cut;
  double sample_rate;
  double reference;
};

void PrintTo(const CascadeRefusalCase& c, std::ostream* os) { *os << c.name; }

class CascadeRefusal : public testing::TestWithParam<CascadeRefusalCase> {};

TEST_P(CascadeRefusal, PassesInputThroughAndKeepsDelayValues) {
  const CascadeRefusalCase& c = GetParam();
  // A working design first, run for a while, so that the refusal has
  // sections and running values it could wrongly use or reset.
  PreFilterCascade cascade = designed_cascade(c.kind, 10, 0.48f);
  for (int32_t s : {12000, -9000, 4000, 30000}) prefilter_run(cascade, s);
  // A copy taken after the run, so the comparisons below are against values that are in use rather
  // than the zeros of a new cascade.
  const PreFilterCascade before = cascade;

  cascade.order = c.order;
  cascade.cut = c.cut;
  design(cascade, c.kind, c.sample_rate, c.reference);
  EXPECT_FALSE(cascade.designed);
  EXPECT_EQ(prefilter_section_count(cascade), 0);
  // Compared as bytes, so even a change from 0 to -0 would count. This comes before the samples
  // below are run, so it judges the design call alone.
  EXPECT_EQ(std::memcmp(cascade.w1, before.w1, sizeof before.w1), 0);
  EXPECT_EQ(std::memcmp(cascade.w2, before.w2, sizeof before.w2), 0);
  // Input -1 is the sharp one: if 1e-7, the value x[0] holds for input 0 in the zero-stream test,
  // were added to it before truncation, it would come back as 0.
  for (int32_t s : {0, 1, -1, 12345, 32767, -32768}) EXPECT_EQ(prefilter_run(cascade, s), s);
}

// Order 12 is within what design_filter accepts but needs six sections where a cascade holds five,
// so that refusal belongs to the cascade. The high-pass case asks for 0.9999 x 30000 = 29997 Hz,
// above the 22050 Hz limit.
INSTANTIATE_TEST_SUITE_P(
    Designs, CascadeRefusal,
    testing::Values(
        // Destination 2.1 x source: 0.48 x 46305 Hz is past half of 44100 Hz.
        CascadeRefusalCase{"ChebyshevCutoffPastHalfRate", Kind::kLowpass, 4, 0.48f, 44100.0, 46305.0},
        // Destination 3.4 x source: 0.3 x 74970 Hz is past half of 44100 Hz.
        CascadeRefusalCase{"ButterworthCutoffPastHalfRate", Kind::kLowpass, 2, 0.48f, 44100.0, 74970.0},
        CascadeRefusalCase{"HighpassCutoffPastHalfRate", Kind::kHighpass, 4, 0.9999f, 44100.0, 30000.0},
        CascadeRefusalCase{"NegativeOrder", Kind::kLowpass, -2, 0.48f, 44100.0, 7812.0},
        CascadeRefusalCase{"ZeroOrder", Kind::kHighpass, 0, 0.48f, 44100.0, 7812.0},
        CascadeRefusalCase{"ZeroReference", Kind::kLowpass, 4, 0.48f, 44100.0, 0.0},
        CascadeRefusalCase{"ZeroSampleRate", Kind::kHighpass, 4, 0.0625f, 0.0, 7812.0},
        CascadeRefusalCase{"MoreSectionsThanHeld", Kind::kLowpass, 12, 0.48f, 44100.0, 7812.0}),
    [](const auto& test) { return test.param.name; });

TEST(CascadeDesign, NewDesignContinuesFromTheRunningValues) {
  PreFilterCascade cascade = designed_cascade(Kind::kLowpass, 4, 0.48f);
  for (int32_t s : {20000, -20000, 5000}) prefilter_run(cascade, s);
  const PreFilterCascade before = cascade;

  cascade.cut = 0.25f;
  design_lowpass(cascade, kFrontEndSourceRate, kFrontEndReference);
  ASSERT_TRUE(cascade.designed);
  // Shows that the second design really replaced the coefficients; without it the two checks below
  // would also pass if the call had done nothing.
  EXPECT_NE(cascade.sections[0].fb1, before.sections[0].fb1);
  EXPECT_EQ(std::memcmp(cascade.w1, before.w1, sizeof before.w1), 0);
  EXPECT_EQ(std::memcmp(cascade.w2, before.w2, sizeof before.w2), 0);
}

// ---------------------------------------------------------------------------
// Running a cascade.

struct StreamCase {
  std::string name;
  Kind kind;
  int32_t order;
  float cut;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class ZeroStream : public testing::TestWithParam<StreamCase> {};

TEST_P(ZeroStream, StaysExactlyZero) {
  const StreamCase& c = GetParam();
  PreFilterCascade cascade = designed_cascade(c.kind, c.order, c.cut);
  ASSERT_TRUE(cascade.designed);
  // A long run, so that a slow build-up or an oscillation kept alive by rounding has time to reach
  // a magnitude of 1 and show in the truncated result.
  for (int i = 0; i < 20000; ++i) {
    ASSERT_EQ(prefilter_run(cascade, 0), 0) << "sample " << i;
    // Input 0 is not stored as 0: x[0] holds exactly 1e-7 as a float. The zero result therefore
    // depends on the filtered value staying below 1 in magnitude, not on the filter being fed
    // zeros.
    ASSERT_EQ(cascade.x[0], 1.0e-7f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, ZeroStream,
    testing::Values(StreamCase{"FrontEndLowpass", Kind::kLowpass, 4, 0.48f},
                    StreamCase{"Butterworth", Kind::kLowpass, 2, 0.48f},
                    StreamCase{"HighpassOrder4", Kind::kHighpass, 4, 0.0625f},
                    StreamCase{"LowpassOrder10", Kind::kLowpass, 10, 0.1f},
                    StreamCase{"HighpassOrder10", Kind::kHighpass, 10, 0.9f}),
    [](const auto& test) { return test.param.name; });

// The front end's low-pass over twelve samples. The float outputs pin every
// single-precision store of the section step: keeping the intermediate values
// in double, dropping the store of fb1 x w1, or computing in float each change
// several of them, and each turns the ninth result into 15703.
TEST(CascadeRun, FrontEndLowpassPerSampleResults) {
  struct Step {
    int32_t input;
    float output;  // x[2]
    int32_t result;
  };
  // The rows are one continuous stream, so each result depends on those before it and the first
  // failing row is the one to look at. Hexadecimal floats give the expected bits without decimal
  // rounding. The fourth, about -5488.77, gives -5488, which tells truncation from rounding.
  const Step steps[] = {
      {-30189, -0x1.fa3328p+7f, -253},   {6406, -0x1.7992fap+10f, -1510},
      {17303, -0x1.e91a4cp+11f, -3912},  {23264, -0x1.570c58p+12f, -5488},
      {-3268, -0x1.b97628p+11f, -3531},  {20626, 0x1.12d8b8p+11f, 2198},
      {5885, 0x1.1ac05cp+13f, 9048},     {20192, 0x1.b72d1p+13f, 14053},
      {-26690, 0x1.eab7fep+13f, 15702},  // 15702.999..., not 15703
      {-22263, 0x1.a0375ep+13f, 13318},  {151, 0x1.a00d1p+12f, 6656},
      {10280, -0x1.3834e4p+11f, -2497},
  };
  PreFilterCascade cascade = designed_cascade(Kind::kLowpass, 4, 0.48f);
  for (const Step& step : steps) {
    SCOPED_TRACE("input " + std::to_string(step.input));
    EXPECT_EQ(prefilter_run(cascade, step.input), step.result);
    EXPECT_EQ(cascade.x[2], step.output);
  }
}

// Whatever the order field holds, the run uses at most the five sections the
// cascade has and behaves exactly as the cascade of that many sections.
TEST(CascadeRun, SectionCountIsBoundedByTheFiveSectionsHeld) {
  struct OrderCase {
    int32_t order;
    int sections;
  };
  // The count is the order halved and then held between 0 and 5: order 3 gives 1, order 11 gives
  // 5, and order 12 would give 6 but is cut to 5. The extreme values check that no step of this
  // overflows.
  const OrderCase cases[] = {
      {std::numeric_limits<int32_t>::min(), 0}, {-3, 0}, {-1, 0}, {0, 0}, {1, 0}, {3, 1},
      {4, 2}, {10, 5}, {11, 5}, {12, 5}, {1000, 5}, {std::numeric_limits<int32_t>::max(), 5},
  };
  // Designed once at order 10, so that all five sections hold coefficients. The copies below
  // change just the order field and are not designed again, because a new design at order 12 would
  // be refused and would hide the bound under test.
  const PreFilterCascade full = designed_cascade(Kind::kLowpass, 10, 0.3f);
  ASSERT_TRUE(full.designed);
  for (const OrderCase& c : cases) {
    SCOPED_TRACE("order " + std::to_string(c.order));
    PreFilterCascade bounded = full;
    bounded.order = c.order;
    PreFilterCascade reference = full;
    reference.order = 2 * c.sections;
    EXPECT_EQ(prefilter_section_count(bounded), c.sections);
    for (int32_t s : {32767, -32768, 0, 1000, -5000, 20000}) {
      // Each side runs its own copy, so the two states advance in step and the order in which the
      // macro evaluates its arguments does not matter.
      EXPECT_EQ(prefilter_run(bounded, s), prefilter_run(reference, s));
      EXPECT_EQ(bounded.x[c.sections], reference.x[c.sections]);
    }
  }
}

TEST(CascadeRun, TruncationTowardZeroSaturatesAndMapsNaNToZero) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    float value;
    int32_t expected;
  };
  // 2147483520 is the largest float below 2^31 and must come through unchanged, while 2147483648
  // is one past the largest int32_t and saturates. -2147483648 fits exactly; -2147483904 is the
  // next float below it. A plain cast of the out-of-range values, the infinities or NaN would be
  // undefined behaviour in C++, so the function has to handle them before converting.
  const Case cases[] = {
      {3.99f, 3},           {-3.99f, -3},      {0.999f, 0},         {-0.5f, 0},
      {1.0e-7f, 0},         {2147483520.0f, 2147483520},            {2147483648.0f, kMax},
      {-2147483648.0f, kMin}, {-2147483904.0f, kMin},                {kInf, kMax},
      {-kInf, kMin},        {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncate_toward_zero(c.value), c.expected) << c.value;
  }
}

}  // namespace
}  // namespace voxkiln
