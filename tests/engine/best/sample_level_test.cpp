// Best mode's first stage: how a sample is cleaned before anything else
// sees it, and the DC filter's promised response.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "best/dc_filter.h"
#include "best/sample_level.h"

namespace {

using namespace voxkiln;

// Not a number is silence, never full scale; infinities and huge values are
// held to the bound; everything else passes as it is.
TEST(SampleLevel, CleansSamplesBeforeTheFilter) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float in;
    double out;
  } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0.0},
               {-std::numeric_limits<float>::quiet_NaN(), 0.0},
               {kInf, best::kSampleBound},
               {-kInf, -best::kSampleBound},
               {1e30f, best::kSampleBound},
               {-1e30f, -best::kSampleBound},
               {1.0f, 1.0},
               {-0.25f, -0.25}};
  for (const auto& c : cases) EXPECT_EQ(best::clean_sample(c.in), c.out) << c.in;

  // Through the whole stage (no DC filter): a NaN in silence stays silence.
  best::BestOptions options;
  options.dc_filter = false;
  best::SampleLevel level(options, 15625);
  std::vector<float> out;
  level.push(std::vector<float>{0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f}, out);
  level.flush(out);
  EXPECT_EQ(out, (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

// The gain and phase of the DC filter at `hz`: a sine through it, measured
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
  for (size_t n = 0; n < in.size(); ++n) in[n] = std::sin(2 * std::numbers::pi * hz * static_cast<double>(n) / rate);
  best::DcFilter filter(rate);
  std::vector<double> out;
  filter.run(in, out);
  filter.flush(out);
  double in_phase = 0, quadrature = 0;
  for (size_t n = settle; n < settle + measured; ++n) {
    const double phase = 2 * std::numbers::pi * hz * static_cast<double>(n) / rate;
    in_phase += out[n] * std::sin(phase);
    quadrature += out[n] * std::cos(phase);
  }
  in_phase *= 2.0 / static_cast<double>(measured);
  quadrature *= 2.0 / static_cast<double>(measured);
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
