// The search encoder: its reconstruction is the decoder's, effort 0 is the
// greedy choice, more effort means less error, any split gives the same
// bytes, and a narrowed range is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/adpcm.h"
#include "engine/trellis/search_runs.h"
#include "engine/trellis/test_signals.h"
#include "models/decoder_model.h"
#include "trellis/search_encoder.h"

namespace {

using namespace voxkiln;
using models::DecoderModel;
using trellis::SearchEncoder;
using trellis::SearchOptions;

using search_runs::decode;
using search_runs::encode;
using search_runs::Encoded;
using search_runs::squared_error;

SearchOptions options_for(int effort, DecoderModel model, double shape = 0, bool use_clamp = false) {
  SearchOptions options;
  options.effort = effort;
  options.model = model;
  options.shape_strength = shape;
  options.use_clamp = use_clamp;
  return options;
}

// The greedy choice, written out plainly: from the decoder's state each of
// the sixteen codes in turn (smaller magnitude first, then positive), the
// first whose decoded value lies nearest the target; without the clamp only
// among the codes whose sum stays kStartMargin inside the model's limits.
std::vector<uint8_t> greedy_reference(DecoderModel model, const std::vector<float>& targets, bool use_clamp) {
  static constexpr uint8_t kOrder[] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
  const models::ModelLimits limits = models::model_limits(model);
  const int32_t margin = use_clamp && models::has_clamp(model) ? 0 : trellis::kStartMargin;
  models::ModelState state;
  std::vector<uint8_t> codes;
  for (float target : targets) {
    double best = std::numeric_limits<double>::infinity();
    uint8_t chosen = 0;
    for (uint8_t code : kOrder) {
      const int32_t base = models::delta_base(models::row(model).accumulator, state.accumulator);
      const int32_t sum = base + models::outcomes(model).at[state.step_index][code].delta;
      if (margin > 0 && (sum < limits.min + margin || sum > limits.max - margin)) continue;
      models::ModelState trial = state;
      const double e = target - static_cast<float>(models::step(model, trial, code));
      if (static_cast<float>(e * e) < best) {
        best = static_cast<float>(e * e);
        chosen = code;
      }
    }
    models::step(model, state, chosen);
    codes.push_back(chosen);
  }
  if (codes.size() % 2) codes.push_back(codes.back());  // never compared: the test uses even lengths
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < codes.size(); i += 2) bytes.push_back(static_cast<uint8_t>(codes[i] | (codes[i + 1] << 4)));
  return bytes;
}

// The search computes the decoder's accumulator for every code it commits:
// decoding its bytes must give exactly those values, under every model and
// effort, with either error measure. Under the chip model the codec's own
// decoder must agree too.
TEST(SearchEncoder, ReconstructionIsTheDecodersOutput) {
  const auto signals = test_signals::table(2001);
  for (DecoderModel model : models::kAllModels) {
    for (int effort = trellis::kMinEffort; effort <= trellis::kMaxEffort; ++effort) {
      for (double shape : {0.0, 0.5}) {
        for (const auto& signal : signals) {
          SCOPED_TRACE(std::string(models::model_name(model)) + " effort " + std::to_string(effort) +
                       " shape " + std::to_string(shape) + " " + signal.name);
          const Encoded out = encode(options_for(effort, model, shape), signal.targets);
          ASSERT_EQ(out.bytes.size(), 1001u);  // 2001 targets and the one that completes the last byte
          ASSERT_EQ(out.reconstruction, decode(model, out.bytes));
          if (model != DecoderModel::kChip) continue;
          std::vector<int16_t> samples(2 * out.bytes.size());
          AdpcmDecoderState codec{};
          decoder_reset(codec);
          decode_bytes(out.bytes.data(), static_cast<int32_t>(out.bytes.size()), samples.data(), codec);
          for (size_t i = 0; i < samples.size(); ++i) {
            ASSERT_EQ(samples[i], accumulator_to_sample(out.reconstruction[i])) << "sample " << i;
          }
        }
      }
    }
  }
}

TEST(SearchEncoder, EffortZeroIsTheGreedyChoice) {
  for (DecoderModel model : models::kAllModels) {
    for (bool use_clamp : {false, true}) {
      for (const auto& signal : test_signals::table(4000)) {
        SCOPED_TRACE(std::string(models::model_name(model)) + " " + signal.name + (use_clamp ? " clamp" : ""));
        EXPECT_EQ(encode(options_for(0, model, 0, use_clamp), signal.targets).bytes,
                  greedy_reference(model, signal.targets, use_clamp));
      }
    }
  }
}

// On every signal each effort above 0 beats greedy, and over the table the
// error falls as the effort rises. (On a single signal a pruned search need
// not improve at every step: a look-ahead of three codes can beat the
// narrowest trellis on speech.)
TEST(SearchEncoder, MoreEffortLessError) {
  const auto signals = test_signals::table(6000);
  for (DecoderModel model : {DecoderModel::kChip, DecoderModel::kLeaky}) {
    std::vector<double> greedy;
    for (const auto& signal : signals) {
      greedy.push_back(squared_error(signal.targets, encode(options_for(0, model), signal.targets).reconstruction));
    }
    double previous_mean = 1.0;
    for (int effort = 1; effort <= trellis::kMaxEffort; ++effort) {
      double mean = 0;
      for (size_t s = 0; s < signals.size(); ++s) {
        const double error =
            squared_error(signals[s].targets, encode(options_for(effort, model), signals[s].targets).reconstruction);
        EXPECT_LT(error, greedy[s]) << models::model_name(model) << " effort " << effort << " " << signals[s].name;
        mean += error / greedy[s] / static_cast<double>(signals.size());
      }
      EXPECT_LT(mean, previous_mean) << models::model_name(model) << " effort " << effort;
      previous_mean = mean;
    }
  }
}

// Pieces of 0, 1 and odd sizes, across the search's commit points: the same
// bytes as one piece, for every kind of search, with the shaped error and a
// narrowed range too.
TEST(SearchEncoder, AnySplitGivesTheSameBytes) {
  const std::vector<float> targets = test_signals::table(5000)[0].targets;
  std::vector<SearchOptions> cases;
  for (int effort : {0, 1, 2, 3, 5, 9}) cases.push_back(options_for(effort, DecoderModel::kChip));
  cases.push_back(options_for(6, DecoderModel::kLeaky, 0.7));
  cases.push_back(options_for(2, DecoderModel::kClamp10, 1.0));
  SearchOptions narrowed = options_for(5, DecoderModel::kChip);
  narrowed.range = models::ModelLimits{-300, 400};
  cases.push_back(narrowed);
  std::mt19937 engine(5);
  for (const SearchOptions& options : cases) {
    SCOPED_TRACE("effort " + std::to_string(options.effort));
    const std::vector<uint8_t> whole = encode(options, targets).bytes;
    for (int trial = 0; trial < 3; ++trial) {
      SearchEncoder encoder(options);
      std::vector<uint8_t> bytes;
      size_t at = 0;
      while (at < targets.size()) {
        const size_t n = std::min<size_t>(engine() % 300, targets.size() - at);
        encoder.push(std::span<const float>(targets.data() + at, n), bytes);
        at += n;
      }
      encoder.finish(bytes);
      ASSERT_EQ(bytes, whole);
    }
  }
}

// A square at full scale, leaning on the clamp: where every path tries all
// sixteen codes, the widest efforts keep at most a few paths per step index.
// Their bytes still decode to the search's own values and come the same in
// any pieces, and the cap keeps paths with large steps for the next edge:
// effort 9 makes less than half the error of the same width without it, and
// less than effort 5.
TEST(SearchEncoder, CapPerStepIndexAtTheClamp) {
  // 100 Hz at 15625 Hz, its harmonics to 7.4 kHz, held to full scale.
  std::vector<float> square(8000);
  for (size_t i = 0; i < square.size(); ++i) {
    double v = 0;
    for (int h = 1; h * 100 < 7400; h += 2) v += std::sin(2 * std::numbers::pi * h * 100 * static_cast<double>(i) / 15625) / h;
    square[i] = static_cast<float>(std::clamp(4 / std::numbers::pi * v * 2048, -2048.0, 2047.0));
  }
  SearchOptions uncapped = options_for(9, DecoderModel::kChip, 0, true);
  uncapped.plan = trellis::plan_of(uncapped);
  ASSERT_EQ(uncapped.plan->per_index, 4);
  uncapped.plan->per_index = 0;
  double error[3] = {};  // effort 5, effort 9, effort 9 uncapped
  const SearchOptions cases[3] = {options_for(5, DecoderModel::kChip, 0, true),
                                  options_for(9, DecoderModel::kChip, 0, true), uncapped};
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    const Encoded whole = encode(cases[c], square);
    ASSERT_EQ(whole.reconstruction, decode(DecoderModel::kChip, whole.bytes));
    SearchEncoder encoder(cases[c]);
    std::vector<uint8_t> bytes;
    for (size_t at = 0; at < square.size(); at += 97) {
      encoder.push(std::span<const float>(square.data() + at, std::min<size_t>(97, square.size() - at)), bytes);
    }
    encoder.finish(bytes);
    ASSERT_EQ(bytes, whole.bytes);
    error[c] = squared_error(square, whole.reconstruction);
  }
  EXPECT_LT(error[1], error[0]);
  EXPECT_LT(2 * error[1], error[2]);
}

// A range narrower than the model's (headroom) is never left, even by a
// target far beyond it.
TEST(SearchEncoder, KeepsANarrowedRange) {
  const models::ModelLimits range{-512, 511};
  for (int effort : {0, 1, 2, 5}) {
    for (const auto& signal : test_signals::table(4000)) {
      SearchOptions options = options_for(effort, DecoderModel::kChip);
      options.range = range;
      const Encoded out = encode(options, signal.targets);
      ASSERT_EQ(out.reconstruction, decode(DecoderModel::kChip, out.bytes));
      const auto [low, high] = std::minmax_element(out.reconstruction.begin(), out.reconstruction.end());
      EXPECT_GE(*low, range.min) << "effort " << effort << " " << signal.name;
      EXPECT_LE(*high, range.max) << "effort " << effort << " " << signal.name;
    }
  }
}

// The strongest shaped error still follows the signal: the error outside the
// band stays bounded (whole-band SNR above 10 dB on the sweep and the voice).
TEST(SearchEncoder, StrongestShapeStaysStable) {
  for (int effort : {0, 2, 5}) {
    for (const auto& signal : {test_signals::table(8000)[0], test_signals::table(8000)[1]}) {
      const Encoded out = encode(options_for(effort, DecoderModel::kChip, trellis::kMaxShapeStrength), signal.targets);
      double power = 0;
      for (float t : signal.targets) power += static_cast<double>(t) * t;
      const double snr = 10 * std::log10(power / squared_error(signal.targets, out.reconstruction));
      EXPECT_GT(snr, 10.0) << "effort " << effort << " " << signal.name;
    }
  }
}

TEST(SearchEncoder, OddLengthEndsWithAHeldSample) {
  const std::vector<float> targets = {100, 300, 600, 900, 1000};
  const Encoded out = encode(options_for(5, DecoderModel::kChip), targets);
  ASSERT_EQ(out.bytes.size(), 3u);
  ASSERT_EQ(out.reconstruction.size(), 6u);
  EXPECT_EQ(encode(options_for(5, DecoderModel::kChip), {}).bytes.size(), 0u);
}

TEST(SearchEncoder, NonFiniteTargetsCountAsZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> odd = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0};
  const std::vector<float> zeros(4, 0.0f);
  for (int effort : {0, 1, 5}) {
    EXPECT_EQ(encode(options_for(effort, DecoderModel::kChip), odd).bytes,
              encode(options_for(effort, DecoderModel::kChip), zeros).bytes);
  }
}

TEST(SearchEncoder, RefusesOptionsOutOfRange) {
  std::vector<SearchOptions> bad(6);
  bad[0].effort = -1;
  bad[1].effort = 10;
  bad[2].shape_strength = 1.5;
  bad[3].shape_strength = std::numeric_limits<double>::quiet_NaN();
  bad[4].range = models::ModelLimits{-100, 100};  // too narrow to always have a code inside
  bad[5].model = DecoderModel::kClamp10;
  bad[5].range = models::ModelLimits{-1000, 1000};  // beyond the model's own range
  for (const SearchOptions& options : bad) EXPECT_THROW(SearchEncoder{options}, std::invalid_argument);
}

}  // namespace
