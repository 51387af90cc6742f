// The noise-to-mask ratio against errors whose answer is known: far under a
// noise's mask, exactly proportional to the error's power, under the
// absolute threshold in silence, and above it; no figure for too short a
// signal.
#include "report/noise_to_mask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using voxkiln::report::noise_to_mask;

constexpr double kRate = 15625;
constexpr double kFullScale = 2048;

std::vector<double> white_noise(size_t n, double rms, unsigned seed) {
  std::mt19937 engine(seed);
  std::normal_distribution<double> normal(0, rms);
  std::vector<double> v(n);
  for (double& x : v) x = normal(engine);
  return v;
}

std::vector<double> scaled(std::vector<double> v, double gain) {
  for (double& x : v) x *= gain;
  return v;
}

TEST(NoiseToMask, KnownAnswers) {
  const size_t n = 2 * static_cast<size_t>(kRate);
  const std::vector<double> noise = white_noise(n, 0.1 * kFullScale, 1);
  const std::vector<double> silence(n, 0.0);
  struct Case {
    const char* name;
    const std::vector<double>& signal;
    std::vector<double> error;
    double most_db, least_db, disturbed;
  };
  const Case cases[] = {
      // The error the noise itself 40 dB down: its own band powers lie at
      // least 34.5 dB under a noise's mask (offset about 5.5 dB, and the
      // spreading adds to the band's own power).
      {"40 dB under a noise", noise, scaled(noise, 0.01), -34.0, -60.0, 0.0},
      // -110 dBFS, -14 dB SPL, is under the threshold in quiet everywhere.
      {"inaudible in silence", silence, white_noise(n, kFullScale * 3.2e-6, 2), -5.0, -60.0, 0.0},
      // -40 dBFS noise in silence is heard in every frame.
      {"audible in silence", silence, white_noise(n, 0.01 * kFullScale, 3), 80.0, 20.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = noise_to_mask(c.signal, c.error, kRate, kFullScale, 0, n);
    EXPECT_LT(r.nmr_db, c.most_db);
    EXPECT_GT(r.nmr_db, c.least_db);
    EXPECT_EQ(r.disturbed_share, c.disturbed);
  }
}

// Above the threshold in quiet the ratio follows the error's power: ten
// times the error is 20 dB more.
TEST(NoiseToMask, FollowsTheErrorsPower) {
  const size_t n = static_cast<size_t>(kRate);
  const std::vector<double> noise = white_noise(n, 0.1 * kFullScale, 4);
  const std::vector<double> error = white_noise(n, 0.01 * kFullScale, 5);
  const double low = noise_to_mask(noise, error, kRate, kFullScale, 0, n).nmr_db;
  const double high = noise_to_mask(noise, scaled(error, 10), kRate, kFullScale, 0, n).nmr_db;
  EXPECT_NEAR(high - low, 20.0, 0.01);
}

// Less than one frame (512 samples at this rate) gives no figure rather
// than a made-up one; a frame's worth gives one.
TEST(NoiseToMask, ShorterThanAFrameHasNoFigure) {
  const std::vector<double> noise = white_noise(512, 0.1 * kFullScale, 6);
  const auto short_one = noise_to_mask(noise, scaled(noise, 0.1), kRate, kFullScale, 1, 512);
  EXPECT_EQ(short_one.frames, 0);
  EXPECT_TRUE(std::isnan(short_one.nmr_db));
  EXPECT_TRUE(std::isnan(short_one.disturbed_share));
  const auto one = noise_to_mask(noise, scaled(noise, 0.1), kRate, kFullScale, 0, 512);
  EXPECT_EQ(one.frames, 1);
  EXPECT_TRUE(std::isfinite(one.nmr_db));
}

}  // namespace
