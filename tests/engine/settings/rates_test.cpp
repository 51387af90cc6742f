// The rate ratio every layer keeps: allowed up to 64 times the source's rate
// exactly, refused beyond it in one message.
#include "settings/rates.h"

#include <gtest/gtest.h>

#include <ostream>

namespace voxkiln::settings {
namespace {

struct RatioCase {
  const char* name;
  int64_t src;
  int64_t dst;
  const char* problem;  // "" when allowed
};

// Printed as its name in test lists and failures.
inline void PrintTo(const RatioCase& c, std::ostream* os) { *os << c.name; }

class RateRatio : public ::testing::TestWithParam<RatioCase> {};

TEST_P(RateRatio, IsAllowedOrRefusedInOneMessage) {
  const RatioCase& c = GetParam();
  EXPECT_EQ(ratio_allowed(c.src, c.dst), std::string(c.problem).empty());
  EXPECT_EQ(rate_ratio_problem(c.src, c.dst), c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RateRatio,
    ::testing::Values(
        RatioCase{"down", 44100, 15625, ""},
        RatioCase{"exactly_64_times", 1000, 64000, ""},
        RatioCase{"one_beyond", 1000, 64001, "cannot convert 1000 Hz to 64001 Hz: at most 64 times the source's rate"},
        RatioCase{"one_hertz", 1, 15625, "cannot convert 1 Hz to 15625 Hz: at most 64 times the source's rate"},
        // No overflow at the largest rates a file may declare.
        RatioCase{"largest", kMaxSoundRate, kMaxSoundRate, ""}),
    [](const testing::TestParamInfo<RatioCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace voxkiln::settings
