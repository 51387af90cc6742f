// The trellis at full width (every code tried from every state, up to 3000
// paths) against an exhaustive search over every code sequence, on streams
// of 8 and 10 samples, under each decoder model: both must reach the same
// least squared error between targets and the decoder's accumulator.
//
// Full width is not every state: from the reset state the chip reaches 1844
// states in three codes and 7541 in four, more than the 3750 paths the
// widest trellis holds, so from the fourth sample on it keeps the cheapest.
// The streams here are ones whose best sequence stays among the cheapest at
// every sample; a jump after silence is not one of them (the best sequence
// grows the step size during the silence, a start too dear to be kept, and
// the trellis ends some 7 times above the least error). The shaped error is
// left out too: paths that reach one state merge although their low-pass
// memories differ, so the trellis is not exact under it by design.
//
// Both are run twice: leaning on the model's clamp, and as by default, where
// no clamp may act (every sum of accumulator and delta stays inside the
// model's range; the clamp-free model is searched within the chip's).
//
// The exhaustive search knows nothing of the search's code: it runs the
// decoder model (models::step) over every sequence of codes, depth first,
// leaving a branch only once its error so far is no less than the best whole
// sequence found, counting for the samples still ahead the least error the
// model's range allows (the error only grows along a sequence, so nothing
// better is lost). Targets are whole numbers small enough that every sum of
// squared errors is exact in single precision, the search's own arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "codec/adpcm.h"
#include "models/decoder_model.h"
#include "trellis/search_encoder.h"
#include "trellis/search_options.h"

namespace voxkiln::models {
// Printed as its name in test lists and failures.
inline void PrintTo(DecoderModel model, std::ostream* os) { *os << model_name(model); }
}  // namespace voxkiln::models

namespace {

using namespace voxkiln;
using models::DecoderModel;

// The least sum of (target - accumulator)^2 over every code sequence, from
// the decoder's reset state.
class Exhaustive {
 public:
  Exhaustive(DecoderModel model, const std::vector<float>& targets, bool use_clamp)
      : model_(model), targets_(targets), use_clamp_(use_clamp && models::has_clamp(model)) {}

  double least_error() {
    // The least error each sample can have: its distance from the model's
    // range, which no accumulator leaves. Summed from the end, a bound on
    // what the rest of any sequence adds.
    const models::ModelLimits limits = models::model_limits(model_);
    rest_.assign(targets_.size() + 1, 0.0);
    for (size_t i = targets_.size(); i-- > 0;) {
      const double target = targets_[i];
      const double outside = std::max({0.0, target - limits.max, limits.min - target});
      rest_[i] = rest_[i + 1] + outside * outside;
    }
    best_ = std::numeric_limits<double>::infinity();
    visit(0, models::ModelState{}, 0.0);
    return best_;
  }

 private:
  void visit(size_t sample, models::ModelState state, double error) {
    if (error + rest_[sample] >= best_) return;
    if (sample == targets_.size()) {
      best_ = error;
      return;
    }
    // Codes whose value lies nearest the target first: good sequences early
    // make the bound bite sooner.
    struct Next {
      models::ModelState state;
      double error;
    };
    Next next[16];
    size_t count = 0;
    // Without the clamp, the search keeps a margin inside the limits for
    // decoders that start elsewhere.
    const models::ModelLimits limits = models::model_limits(model_);
    const int32_t margin = use_clamp_ ? 0 : trellis::kStartMargin;
    for (uint8_t code = 0; code < 16; ++code) {
      const int32_t base = models::delta_base(models::row(model_).accumulator, state.accumulator);
      const int32_t sum = base + models::outcomes(model_).at[state.step_index][code].delta;
      if (!use_clamp_ && (sum < limits.min + margin || sum > limits.max - margin)) continue;
      next[count].state = state;
      const double e = static_cast<double>(targets_[sample]) - models::step(model_, next[count].state, code);
      next[count].error = e * e;
      ++count;
    }
    std::sort(next, next + count, [](const Next& a, const Next& b) { return a.error < b.error; });
    for (size_t k = 0; k < count; ++k) visit(sample + 1, next[k].state, error + next[k].error);
  }

  DecoderModel model_;
  const std::vector<float>& targets_;
  bool use_clamp_;
  std::vector<double> rest_;
  double best_ = 0;
};

double squared_error(DecoderModel model, const std::vector<float>& targets, const std::vector<uint8_t>& bytes) {
  models::ModelState state;
  std::vector<int32_t> decoded;
  models::decode_to_accumulators(model, bytes, state, decoded);
  double sum = 0;
  for (size_t i = 0; i < targets.size(); ++i) {
    const double e = static_cast<double>(targets[i]) - decoded[i];
    sum += e * e;
  }
  return sum;
}

std::vector<uint8_t> full_width_trellis(DecoderModel model, const std::vector<float>& targets, bool use_clamp) {
  trellis::SearchOptions options;
  options.model = model;
  options.use_clamp = use_clamp;
  options.plan = trellis::SearchPlan{trellis::SearchKind::kTrellis, 1, trellis::kMaxTrellisWidth, 16};
  trellis::SearchEncoder encoder(options);
  std::vector<uint8_t> bytes;
  encoder.push(targets, bytes);
  encoder.finish(bytes);
  return bytes;
}

struct Stream {
  std::string name;
  std::vector<float> targets;
};

std::vector<Stream> streams() {
  std::vector<Stream> out;
  for (size_t n : {8u, 10u}) {
    const std::string length = std::to_string(n);
    std::vector<float> sine(n), ramp(n), noise(n), square(n);
    std::mt19937 engine(static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
      sine[i] = std::round(300.0f * static_cast<float>(std::sin(0.9 * static_cast<double>(i))));
      ramp[i] = -8.0f * static_cast<float>(i * i);
      noise[i] = static_cast<float>(static_cast<int>(engine() % 401) - 200);
      // Beyond the 10-bit clamp and back: the limits matter.
      square[i] = (i / 3) % 2 ? -700.0f : 700.0f;
    }
    out.push_back({"sine_" + length, sine});
    out.push_back({"ramp_" + length, ramp});
    out.push_back({"noise_" + length, noise});
    out.push_back({"square_" + length, square});
    out.push_back({"silence_" + length, std::vector<float>(n, 0.0f)});
  }
  return out;
}

class TrellisExhaustiveTest : public testing::TestWithParam<DecoderModel> {};

TEST_P(TrellisExhaustiveTest, FullWidthFindsTheLeastError) {
  const DecoderModel model = GetParam();
  for (const bool use_clamp : {false, true}) {
    for (const Stream& stream : streams()) {
      SCOPED_TRACE(stream.name + (use_clamp ? " leaning on the clamp" : ""));
      const std::vector<uint8_t> bytes = full_width_trellis(model, stream.targets, use_clamp);
      ASSERT_EQ(bytes.size(), stream.targets.size() / 2);
      const double least = Exhaustive(model, stream.targets, use_clamp).least_error();
      ASSERT_LT(least, double{1 << 24}) << "sums no longer exact in single precision";
      EXPECT_EQ(squared_error(model, stream.targets, bytes), least);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, TrellisExhaustiveTest, testing::ValuesIn(models::kAllModels),
                         [](const auto& test) { return std::string(models::model_name(test.param)); });

}  // namespace
