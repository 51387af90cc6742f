// The search for several decoders at once: every listed decoder plays the
// file with no clamp acting from either start, the bytes decode to the
// search's own values under the first, each decoder's error stays near that
// of a file made for it alone, and a list of one is the single search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/trellis/search_runs.h"
#include "engine/trellis/test_signals.h"
#include "models/decoder_model.h"
#include "trellis/search_encoder.h"

namespace {

using namespace voxkiln;
using models::DecoderModel;
using trellis::Fit;
using trellis::SearchEncoder;
using trellis::SearchOptions;

using search_runs::decode;
using search_runs::encode;
using search_runs::Encoded;
using search_runs::squared_error;

SearchOptions several(std::vector<DecoderModel> list, int effort, Fit fit = Fit::kSum) {
  SearchOptions options;
  options.effort = effort;
  options.model = list.front();
  options.models = std::move(list);
  options.fit = fit;
  return options;
}

const std::vector<DecoderModel> kChipMdx = {DecoderModel::kChip, DecoderModel::kMdx};
const std::vector<DecoderModel> kChipClamp10Leaky = {DecoderModel::kChip, DecoderModel::kClamp10, DecoderModel::kLeaky};
const std::vector<DecoderModel> kAll(models::kAllModels.begin(), models::kAllModels.end());
const std::vector<DecoderModel> kMdxLeaky = {DecoderModel::kMdx, DecoderModel::kLeaky};

// Under every listed decoder, from both starts players use, no clamp acts,
// even on targets far beyond the narrowest range; the first decoder's values
// are the search's own; and pieces of any size give the same bytes.
TEST(MultiModelSearch, NoListedClampActsAndTheFirstIsReconstructed) {
  const auto signals = test_signals::table(3001);
  std::mt19937 engine(3);
  for (const auto& list : {kChipMdx, kChipClamp10Leaky, kAll, kMdxLeaky}) {
    for (const Fit fit : {Fit::kSum, Fit::kWorst}) {
      for (const int effort : {0, 2, 5}) {
        for (const auto& signal : signals) {
          const SearchOptions options = several(list, effort, fit);
          SCOPED_TRACE(std::string(models::model_name(list.front())) + " +" + std::to_string(list.size() - 1) +
                       (fit == Fit::kWorst ? " worst" : " sum") + " effort " + std::to_string(effort) + " " +
                       signal.name);
          const Encoded out = encode(options, signal.targets);
          ASSERT_EQ(out.bytes.size(), 1501u);
          ASSERT_EQ(out.reconstruction, decode(list.front(), out.bytes));
          for (const DecoderModel model : list) {
            for (const int32_t start : models::kStarts) {
              EXPECT_EQ(models::find_clamp_use(model, out.bytes, start).count, 0)
                  << models::model_name(model) << " from " << start;
            }
          }
          SearchEncoder encoder(options);
          std::vector<uint8_t> bytes;
          for (size_t at = 0; at < signal.targets.size();) {
            const size_t n = std::min<size_t>(engine() % 200, signal.targets.size() - at);
            encoder.push(std::span<const float>(signal.targets.data() + at, n), bytes);
            at += n;
          }
          encoder.finish(bytes);
          ASSERT_EQ(bytes, out.bytes);
        }
      }
    }
  }
}

// The chip and the MDX players' decoder at the latter's level: each decodes
// the file made for both within 1 dB of the error of a file made for it
// alone, where over the table the chip's own file drifts further on the MDX
// decoder.
TEST(MultiModelSearch, EachDecoderNearItsOwnFile) {
  double shared_mdx = 0;
  double drifted = 0;
  for (const auto& signal : test_signals::table(12000)) {
    SCOPED_TRACE(signal.name);
    std::vector<float> targets = signal.targets;
    for (float& t : targets) t = std::clamp(t * 0.5f, -1024.0f, 1023.0f);
    const Encoded both = encode(several(kChipMdx, 5), targets);
    for (const DecoderModel model : kChipMdx) {
      SearchOptions alone;
      alone.model = model;
      const double own = squared_error(targets, encode(alone, targets).reconstruction);
      const double shared = squared_error(targets, decode(model, both.bytes));
      EXPECT_LT(10 * std::log10(shared / own), 1.0) << models::model_name(model);
    }
    SearchOptions chip;
    drifted += squared_error(targets, decode(DecoderModel::kMdx, encode(chip, targets).bytes));
    shared_mdx += squared_error(targets, decode(DecoderModel::kMdx, both.bytes));
  }
  EXPECT_LT(shared_mdx, drifted);
}

// A list that names one decoder (once or more) is that decoder's own search,
// byte for byte.
TEST(MultiModelSearch, OneDecoderListedIsTheSingleSearch) {
  const std::vector<float> targets = test_signals::table(4000)[0].targets;
  for (const DecoderModel model : {DecoderModel::kChip, DecoderModel::kMdx}) {
    SearchOptions alone;
    alone.model = model;
    EXPECT_EQ(encode(several({model}, 5), targets).bytes, encode(alone, targets).bytes);
    EXPECT_EQ(encode(several({model, model}, 5), targets).bytes, encode(alone, targets).bytes);
  }
}

TEST(MultiModelSearch, RefusesWhatTakesOneDecoder) {
  std::vector<SearchOptions> bad(4, several(kChipMdx, 5));
  bad[0].use_clamp = true;
  bad[1].shape_strength = 0.5;
  bad[2].model = DecoderModel::kMdx;  // not the first listed
  bad[3].range = models::ModelLimits{-2000, 2000};  // beyond the narrowest listed range
  for (const SearchOptions& options : bad) EXPECT_THROW(SearchEncoder{options}, std::invalid_argument);
}

}  // namespace
