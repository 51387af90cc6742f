// The high-quality converter: exact lengths, alignment and accuracy, the
// stop band, any split equal to one call, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "best/hq_resampler.h"

namespace {

using voxkiln::best::HqResampler;
using voxkiln::best::resample_hq;
using voxkiln::best::ResamplerError;

std::vector<float> tone(size_t n, double rate, double hz, double amplitude) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  return v;
}

// The level of `hz` in the middle of `x` against a tone of amplitude 1, in dB.
double level_db(const std::vector<float>& x, double rate, double hz) {
  double re = 0, im = 0;
  const size_t first = x.size() / 4, last = 3 * x.size() / 4;
  for (size_t i = first; i < last; ++i) {
    re += x[i] * std::cos(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
    im += x[i] * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
  }
  return 20 * std::log10(2 * std::hypot(re, im) / static_cast<double>(last - first));
}

struct RateCase {
  double in, out;
};
const RateCase kRates[] = {{44100, 15625}, {48000, 3906}, {8000, 15625}, {22050, 10417}, {15625, 15625}};

TEST(HqResampler, GivesTheRoundedLengthAndTheTimeAxisOfTheInput) {
  for (const RateCase& r : kRates) {
    SCOPED_TRACE(std::to_string(r.in) + " -> " + std::to_string(r.out));
    const size_t n = 20011;
    // A tone well inside both pass bands lands on the output's own time
    // axis: no delay, no gain.
    const double hz = 0.2 * std::min(r.in, r.out);
    const std::vector<float> out = resample_hq(tone(n, r.in, hz, 0.5), r.in, r.out);
    EXPECT_EQ(out.size(), static_cast<size_t>(std::llround(n * r.out / r.in)));
    const std::vector<float> ideal = tone(out.size(), r.out, hz, 0.5);
    double error = 0, power = 0;
    for (size_t i = out.size() / 8; i < out.size() * 7 / 8; ++i) {
      error += (out[i] - ideal[i]) * (out[i] - ideal[i]);
      power += ideal[i] * ideal[i];
    }
    EXPECT_GT(10 * std::log10(power / error), 100.0);
  }
}

TEST(HqResampler, PassesThePassBandAndStopsAboveNyquist) {
  const double in = 44100, out = 15625;
  const auto x = [&](double hz) { return resample_hq(tone(44100, in, hz, 1.0), in, out); };
  EXPECT_NEAR(level_db(x(0.9 * out / 2), out, 0.9 * out / 2), 0.0, 0.05);
  // 9 kHz would alias to 6625 Hz.
  EXPECT_LT(level_db(x(9000), out, out - 9000), -120.0);
  // A narrower band on request: with the pass band ending at 0.6 of Nyquist,
  // 0.5 passes and 0.9 lies in the transition band.
  const auto narrow = [&](double hz) { return level_db(resample_hq(tone(44100, in, hz, 1.0), in, out, 0.6), out, hz); };
  EXPECT_NEAR(narrow(0.5 * out / 2), 0.0, 0.05);
  EXPECT_LT(narrow(0.9 * out / 2), -20.0);
}

TEST(HqResampler, AnySplitEqualsOneCall) {
  std::mt19937 engine(9);
  std::vector<float> input(50000);
  for (float& v : input) v = static_cast<float>(engine() % 2001) / 1000.0f - 1.0f;
  for (const RateCase& r : kRates) {
    const std::vector<float> whole = resample_hq(input, r.in, r.out);
    HqResampler resampler(r.in, r.out);
    std::vector<float> pieces;
    size_t at = 0;
    while (at < input.size()) {
      const size_t n = std::min<size_t>(engine() % 9000, input.size() - at);
      resampler.push(std::span<const float>(input.data() + at, n), pieces);
      at += n;
    }
    resampler.flush(pieces);
    EXPECT_EQ(pieces, whole) << r.in << " -> " << r.out;
  }
}

TEST(HqResampler, RefusesBadRatesAndBands) {
  const double nan = std::nan("");
  EXPECT_THROW(HqResampler(0, 15625), ResamplerError);
  EXPECT_THROW(HqResampler(44100, -1), ResamplerError);
  EXPECT_THROW(HqResampler(nan, 15625), ResamplerError);
  EXPECT_THROW(HqResampler(44100, 15625, 0.3), ResamplerError);
  EXPECT_THROW(HqResampler(44100, 15625, 1.0), ResamplerError);
  HqResampler resampler(44100, 15625);
  std::vector<float> out;
  resampler.flush(out);
  const float one = 1;
  EXPECT_THROW(resampler.push(std::span<const float>(&one, 1), out), ResamplerError);
}

}  // namespace
