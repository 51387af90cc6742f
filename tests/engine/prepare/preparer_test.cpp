// The sample preparation on small synthetic signals: exact outputs of the
// trim, the fades and the tail for any split of the input into pieces, and
// the low-pass's pass band, stop band and alignment at several rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "prepare/lowpass.h"
#include "prepare/preparer.h"

namespace {

using voxkiln::prepare::PrepareSettings;
using voxkiln::prepare::Preparer;

// The samples through a preparer, pushed `piece` at a time.
std::vector<float> Prepared(const PrepareSettings& settings, int32_t rate, std::span<const float> in, size_t piece) {
  Preparer preparer(settings, rate);
  std::vector<float> out;
  for (size_t at = 0; at < in.size(); at += piece) preparer.push(in.subspan(at, std::min(piece, in.size() - at)), out);
  preparer.finish(out);
  return out;
}

PrepareSettings Trim(double db) {
  PrepareSettings settings;
  settings.trim = true;
  settings.trim_db = db;
  return settings;
}

PrepareSettings Fades(double in_ms, double out_ms, double tail_ms) {
  PrepareSettings settings;
  settings.fade_in_ms = in_ms;
  settings.fade_out_ms = out_ms;
  settings.tail_ms = tail_ms;
  return settings;
}

PrepareSettings Lowpass(double hz) {
  PrepareSettings settings;
  settings.lowpass_hz = hz;
  return settings;
}

struct Case {
  const char* name;
  PrepareSettings settings;
  std::vector<float> in;
  std::vector<float> out;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// At 1000 Hz, a millisecond is a sample.
constexpr int32_t kRate = 1000;

const Case kCases[] = {
    {"nothing_asked", {}, {0.0f, 0.5f, -0.25f, 0.0f}, {0.0f, 0.5f, -0.25f, 0.0f}},
    // -60 dBFS is 0.001: the quiet sample inside is kept, those outside go.
    {"trim_default_level", Trim(-60.0), {0.0f, 0.0005f, -0.0009f, 0.5f, 0.0001f, -0.5f, 0.0002f, 0.0f},
     {0.5f, 0.0001f, -0.5f}},
    {"trim_at_minus_20_db", Trim(-20.0), {0.05f, 0.2f, 0.05f, -0.3f, 0.09f}, {0.2f, 0.05f, -0.3f}},
    {"trim_nothing_to_trim", Trim(-60.0), {0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.5f}},
    // Nothing at the level: nothing at all, not even the tail.
    {"trim_silence_throughout", [] { PrepareSettings s = Trim(-60.0); s.tail_ms = 3; return s; }(),
     {0.0f, 0.0001f, -0.0002f}, {}},
    {"fade_in_from_0", Fades(4, 0, 0), {1, 1, 1, 1, 1, 1}, {0.0f, 0.25f, 0.5f, 0.75f, 1, 1}},
    {"fade_out_to_0", Fades(0, 4, 0), {1, 1, 1, 1, 1, 1}, {1, 1, 0.75f, 0.5f, 0.25f, 0.0f}},
    // A fade longer than the sound: the part of it the sound has.
    {"fade_out_longer_than_the_sound", Fades(0, 4, 0), {1, -1}, {0.25f, 0.0f}},
    {"tail_exact", Fades(0, 0, 3), {0.5f, -0.5f}, {0.5f, -0.5f, 0, 0, 0}},
    {"tail_rounds_to_the_nearest_sample", Fades(0, 0, 2.6), {0.5f}, {0.5f, 0, 0, 0}},
    // The fades apply to what the trim keeps, the tail after the fade-out.
    {"trim_fades_and_tail", [] { PrepareSettings s = Fades(2, 2, 1); s.trim = true; return s; }(),
     {0, 0, 1, 1, 1, 1, 1, 1, 0, 0}, {0.0f, 0.5f, 1, 1, 0.5f, 0.0f, 0}},
    // A cutoff at or above half the rate has nothing to remove.
    {"lowpass_above_half_the_rate", Lowpass(500), {0.5f, -1, 0.25f}, {0.5f, -1, 0.25f}},
};

class PreparerCaseTest : public testing::TestWithParam<Case> {};

TEST_P(PreparerCaseTest, GivesExactlyTheSamplesForAnySplitOfTheInput) {
  const Case& c = GetParam();
  for (const size_t piece : {size_t{1}, size_t{3}, c.in.size()}) {
    EXPECT_EQ(Prepared(c.settings, kRate, c.in, std::max<size_t>(piece, 1)), c.out) << "pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, PreparerCaseTest, testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Longer fades at a real rate keep to their shape: from exactly 0, never
// falling on the way in or rising on the way out, and whole in between.
TEST(PreparerTest, FadesAreMonotoneAndReachZero) {
  const int32_t rate = 44100;
  const std::vector<float> ones(static_cast<size_t>(rate / 10), 0.8f);
  const std::vector<float> out = Prepared(Fades(10, 20, 0), rate, ones, 4096);
  ASSERT_EQ(out.size(), ones.size());
  EXPECT_EQ(out.front(), 0.0f);
  EXPECT_EQ(out.back(), 0.0f);
  const size_t in_end = 441;
  const size_t out_start = out.size() - 882;
  EXPECT_TRUE(std::is_sorted(out.begin(), out.begin() + in_end));
  EXPECT_TRUE(std::is_sorted(out.rbegin(), out.rbegin() + 882));
  EXPECT_TRUE(std::all_of(out.begin() + in_end, out.begin() + out_start, [](float x) { return x == 0.8f; }));
  EXPECT_LT(out[in_end - 1], 0.8f);
  EXPECT_LT(out[out_start], 0.8f);
}

struct LowpassCase {
  int32_t rate;
  double cutoff;
  double pass_hz;  // within the flat band
  double stop_hz;  // within the stop band
};

void PrintTo(const LowpassCase& c, std::ostream* os) { *os << c.cutoff << " Hz at " << c.rate << " Hz"; }

class LowpassTest : public testing::TestWithParam<LowpassCase> {};

std::vector<float> Sine(int32_t rate, double hz, size_t n) {
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  return x;
}

// A sine in the pass band comes out as it went in, sample for sample (the
// filter's delay taken out); one in the stop band comes out 75 dB down; the
// output is as long as the input.
TEST_P(LowpassTest, PassesBelowAndStopsAboveInPlace) {
  const LowpassCase& c = GetParam();
  const size_t taps = voxkiln::prepare::lowpass_taps(c.cutoff, c.rate).size();
  const size_t n = 3 * taps + 4000;
  const size_t edge = taps;  // the ends, where the filter sees the silence around the sine
  for (const bool pass : {true, false}) {
    const std::vector<float> in = Sine(c.rate, pass ? c.pass_hz : c.stop_hz, n);
    const std::vector<float> out = Prepared(Lowpass(c.cutoff), c.rate, in, 1000);
    ASSERT_EQ(out.size(), in.size());
    double worst = 0.0;
    for (size_t i = edge; i < n - edge; ++i) worst = std::max(worst, std::fabs(static_cast<double>(pass ? out[i] - in[i] : out[i])));
    if (pass) {
      EXPECT_LT(worst, 0.5 * 2e-3) << "more than 0.02 dB off in the pass band";
    } else {
      EXPECT_LT(worst, 0.5 * std::pow(10.0, -75.0 / 20.0)) << "less than 75 dB down in the stop band";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, LowpassTest,
                         testing::Values(LowpassCase{44100, 5000, 4400, 5600}, LowpassCase{48000, 1000, 880, 1120},
                                         LowpassCase{22050, 10000, 8800, 11020},
                                         // The longest filter: a wider transition.
                                         LowpassCase{192000, 100, 30, 200}));

TEST(LowpassTest, ANonFiniteSampleDoesNotSpread) {
  std::vector<float> in = Sine(44100, 1000, 2000);
  in[1000] = std::numeric_limits<float>::quiet_NaN();
  in[1500] = std::numeric_limits<float>::infinity();
  const std::vector<float> out = Prepared(Lowpass(5000), 44100, in, 512);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return std::isfinite(x); }));
}

}  // namespace
