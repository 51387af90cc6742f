// The DC filter's response (-3 dB near 2 Hz, flat from 4 Hz, no phase
// turned), and its rail rule: a clipped source's plateaus stay where they
// are, and where the source is clear of the rail its mean is still removed.
#include "best/dc_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using voxkiln::best::DcFilter;

constexpr double kRate = 1000;  // a box of 201 samples
constexpr double kTop = 32767.0 / 32768.0;

std::vector<double> filtered(const std::vector<double>& in) {
  DcFilter filter(kRate);
  std::vector<double> out;
  filter.run(in, out);
  filter.flush(out);
  return out;
}

// Two seconds of a tone clipped asymmetrically (its mean far from 0), then
// four of a quiet tone with an offset.
std::vector<double> clipped_then_quiet() {
  std::vector<double> in;
  for (int i = 0; i < 6000; ++i) {
    const double phase = std::sin(2 * std::numbers::pi * 7 * i / kRate);
    in.push_back(i < 2000 ? std::clamp(0.3 + 3 * phase, -1.0, kTop) : 0.3 + 0.2 * phase);
  }
  return in;
}

TEST(DcFilter, KeepsPlateausAtTheRail) {
  const std::vector<double> in = clipped_then_quiet();
  const std::vector<double> out = filtered(in);
  ASSERT_EQ(out.size(), in.size());
  int at_rail = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == kTop || in[i] == -1.0) {
      ++at_rail;
      EXPECT_EQ(out[i], in[i]) << "sample " << i;
    }
    EXPECT_LE(std::fabs(out[i]), 1.0) << "sample " << i;
  }
  EXPECT_GT(at_rail, 500);
}

TEST(DcFilter, RemovesTheMeanClearOfTheRail) {
  const std::vector<double> out = filtered(clipped_then_quiet());
  // From a box and a half after the last plateau the whole mean is removed;
  // two seconds of whole periods of the tone, away from the end, average to 0.
  double mean = 0;
  for (size_t i = 3000; i < 5000; ++i) mean += out[i];
  mean /= 2000;
  EXPECT_NEAR(mean, 0.0, 1e-3);
}

// The gain and phase of the DC filter at `hz`: a half-scale sine through it, measured
// in phase and in quadrature over whole periods once it has settled.
struct Response {
  double gain_db;
  double quadrature;  // the out-of-phase part, relative to the amplitude
};

Response dc_filter_response(double hz, double rate) {
  const size_t settle = static_cast<size_t>(1.0 * rate);  // beyond the boxes' length
  const size_t periods = static_cast<size_t>(std::ceil(4 * hz));  // at least 4 s
  const size_t measured = static_cast<size_t>(std::llround(static_cast<double>(periods) * rate / hz));
  std::vector<double> in(2 * settle + measured);
  // Half scale, clear of the rail.
  for (size_t n = 0; n < in.size(); ++n) {
    in[n] = 0.5 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(n) / rate);
  }
  DcFilter filter(rate);
  std::vector<double> out;
  filter.run(in, out);
  filter.flush(out);
  double in_phase = 0, quadrature = 0;
  for (size_t n = settle; n < settle + measured; ++n) {
    const double phase = 2 * std::numbers::pi * hz * static_cast<double>(n) / rate;
    in_phase += out[n] * std::sin(phase);
    quadrature += out[n] * std::cos(phase);
  }
  in_phase *= 4.0 / static_cast<double>(measured);
  quadrature *= 4.0 / static_cast<double>(measured);
  return {20 * std::log10(std::hypot(in_phase, quadrature)), quadrature};
}

// -3 dB near 2 Hz, flat within 0.03 dB from 4 Hz up, and no phase turned
// (its output lines up with its input).
TEST(DcFilter, CutsBelowFourHertzAndLeavesTheRestAsItIs) {
  for (double rate : {15625.0, 44100.0}) {
    const Response at_2 = dc_filter_response(2.0, rate);
    EXPECT_NEAR(at_2.gain_db, -3.0, 0.6) << rate;
    EXPECT_LT(dc_filter_response(1.0, rate).gain_db, -10.0) << rate;
    for (double hz : {4.0, 5.0, 7.0, 20.0, 100.0, 1000.0}) {
      const Response r = dc_filter_response(hz, rate);
      EXPECT_NEAR(r.gain_db, 0.0, 0.03) << hz << " Hz at " << rate;
      EXPECT_NEAR(r.quadrature, 0.0, 1e-3) << hz << " Hz at " << rate;
    }
  }
}

}  // namespace
