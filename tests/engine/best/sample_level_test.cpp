// Best mode's first stage: how a sample is cleaned before anything else
// sees it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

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

}  // namespace
