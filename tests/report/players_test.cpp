// What the report tells of each family of players: which clip, which
// drift, and which model's files play right on the most.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/players.h"

namespace {

using namespace voxkiln;
using models::DecoderModel;

// A report of figures alone: the clamp counts of `clamped` (per model, from
// its start), for a file made for `made_for`.
report::Report report_of(DecoderModel made_for, const std::vector<std::pair<DecoderModel, int>>& clamped) {
  report::Report r;
  r.encoded_for = made_for;
  r.adpcm_rate = 15625;
  for (size_t m = 0; m < models::kAllModels.size(); ++m) {
    r.models[m].model = models::kAllModels[m];
    r.models[m].limits = models::model_limits(models::kAllModels[m]);
  }
  for (const auto& [model, count] : clamped) {
    r.models[static_cast<size_t>(model)].clamp = {count, 100};
  }
  return r;
}

struct VerdictCase {
  const char* what;
  DecoderModel made_for;
  std::vector<std::pair<DecoderModel, int>> clamped;
  std::vector<DecoderModel> clip;
  std::vector<DecoderModel> drift;
};

const VerdictCase kCases[] = {
    // The deltas computed once and the leak part from the chip's path.
    {"a chip file with no clamp acting", DecoderModel::kChip, {}, {}, {DecoderModel::kLeaky, DecoderModel::kMdx}},
    {"a chip file too loud for 10 bits", DecoderModel::kChip, {{DecoderModel::kClamp10, 40}}, {DecoderModel::kClamp10},
     {DecoderModel::kLeaky, DecoderModel::kMdx}},
    // Leaning on the chip's clamp: every decoder with other limits goes elsewhere.
    {"a chip file leaning on its clamp", DecoderModel::kChip, {{DecoderModel::kChip, 3}}, {DecoderModel::kChip},
     {DecoderModel::kClamp10, DecoderModel::kLeaky, DecoderModel::kUnclamped, DecoderModel::kMdx,
      DecoderModel::kX68Sound}},
    {"an MDX players' file", DecoderModel::kMdx, {}, {},
     {DecoderModel::kChip, DecoderModel::kClamp10, DecoderModel::kLeaky, DecoderModel::kUnclamped,
      DecoderModel::kX68Sound}},
};

TEST(Players, ClipWhereTheirClampActsAndDriftOffTheFilesPath) {
  for (const VerdictCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<DecoderModel> clip;
    std::vector<DecoderModel> drift;
    for (const report::PlayerVerdict& v : report::player_verdicts(report_of(c.made_for, c.clamped))) {
      if (v.clips) clip.push_back(v.model);
      if (v.drifts) drift.push_back(v.model);
    }
    EXPECT_EQ(clip, c.clip);
    EXPECT_EQ(drift, c.drift);
  }
}

// The advice: the narrowest model on the file's path, whose files play
// unclipped on every decoder of that path; the line names what is left.
TEST(Players, AdviseTheNarrowestModelOfTheFilesPath) {
  EXPECT_EQ(report::narrowest_alike(DecoderModel::kChip), DecoderModel::kClamp10);
  EXPECT_EQ(report::narrowest_alike(DecoderModel::kUnclamped), DecoderModel::kClamp10);
  EXPECT_EQ(report::narrowest_alike(DecoderModel::kMdx), DecoderModel::kMdx);
  EXPECT_EQ(report::narrowest_alike(DecoderModel::kLeaky), DecoderModel::kLeaky);
  const std::string line = report::players_line(report_of(DecoderModel::kChip, {{DecoderModel::kClamp10, 40}}));
  EXPECT_NE(line.find("clips on clamp10 from 0.01 s"), std::string::npos) << line;
  EXPECT_NE(line.find("--model clamp10 plays right on chip, clamp10, unclamped, x68sound"), std::string::npos) << line;
  EXPECT_NE(line.find("leaky, mdx each need a file of their own"), std::string::npos) << line;
  const std::string mdx = report::players_line(report_of(DecoderModel::kMdx, {}));
  EXPECT_NE(mdx.find("--model mdx plays right on mdx;"), std::string::npos) << mdx;
}

}  // namespace
