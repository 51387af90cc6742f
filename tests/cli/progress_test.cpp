// The batch's share done, counted in source frames: one long file moves the
// line as it is read, and files not yet opened are weighed by their bytes at
// the frames per byte of those that are.
#include "cli/batch/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using voxkiln::cli::JobShare;

struct ShareCase {
  const char* name;
  std::vector<JobShare> jobs;
  double share;
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }

const ShareCase kCases[] = {
    {"nothing_known", {{100, -1, 0, false}, {300, -1, 0, false}}, 0.0},
    {"one_file_being_read", {{1000, 26'460'000, 6'615'000, false}}, 0.25},
    // The second file's 1000 bytes are taken as 1000 frames, at the first's
    // 1 frame per byte: a quarter of the first read is an eighth of both.
    {"second_not_opened", {{1000, 1000, 250, false}, {1000, -1, 0, false}}, 0.125},
    {"finished_counts_whole", {{1000, 1000, 10, true}, {3000, 3000, 1500, false}}, (1000.0 + 1500.0) / 4000.0},
    // Weights alone until some job's frames are known.
    {"finished_by_bytes", {{100, -1, 0, true}, {300, -1, 0, false}}, 0.25},
    // A length that was only an estimate is read past: the job is not more
    // than done.
    {"read_past_the_estimate", {{10, 100, 150, false}, {10, 100, 0, false}}, 0.5},
};

class ShareDone : public testing::TestWithParam<ShareCase> {};

TEST_P(ShareDone, CountsFramesRead) {
  EXPECT_DOUBLE_EQ(voxkiln::cli::share_done(GetParam().jobs), GetParam().share);
}

INSTANTIATE_TEST_SUITE_P(Batches, ShareDone, testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
