// The DC filter's rail rule: a clipped source's plateaus stay where they are,
// and where the source is clear of the rail its mean is still removed.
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

}  // namespace
