// The pipeline on every code path against the one-push-at-a-time pipeline,
// side by side on long random streams with random settings and random splits
// into cvpcm calls: after every call the bytes, the count and the engine's
// state (cascade values, converter window and position, pending outputs,
// encoder) must be the same to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "support/batch_paths.h"
#include "pipeline/pipeline.h"

namespace voxkiln {
namespace {

struct Lcg {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 32);
  }
  uint32_t below(uint32_t n) { return next() % n; }
};

bool same_bits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// A stream of segments of noise, tones, held levels, silence and lone
// impulses, each a few hundred to a few thousand samples long.
std::vector<int16_t> random_input(Lcg& lcg, size_t count) {
  std::vector<int16_t> out;
  out.reserve(count);
  while (out.size() < count) {
    const size_t length = std::min<size_t>(50 + lcg.below(4000), count - out.size());
    const uint32_t kind = lcg.below(5);
    double x = 20000.0 + lcg.below(12000), y = 0.0;
    const double e = 0.001 + lcg.below(1000) / 1000.0;
    const auto level = static_cast<int16_t>(lcg.next());
    for (size_t i = 0; i < length; ++i) {
      switch (kind) {
        case 0: out.push_back(static_cast<int16_t>(lcg.next() >> 16)); break;
        case 1:
          x -= e * y;
          y += e * x;
          out.push_back(static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, y))));
          break;
        case 2: out.push_back(level); break;
        case 3: out.push_back(0); break;
        default: out.push_back(lcg.below(97) == 0 ? static_cast<int16_t>(lcg.next()) : int16_t{0}); break;
      }
    }
  }
  return out;
}

struct Setting {
  int32_t src, dst;
  int32_t hp_sections, lp_sections;
  float hp_cut, lp_cut;
  float volume;
};

std::string describe(const Setting& s) {
  return std::to_string(s.src) + " -> " + std::to_string(s.dst) + ", sections " + std::to_string(s.hp_sections) +
         "/" + std::to_string(s.lp_sections) + ", cuts " + std::to_string(s.hp_cut) + "/" +
         std::to_string(s.lp_cut) + ", volume " + std::to_string(s.volume);
}

Setting random_setting(Lcg& lcg) {
  static const int32_t kRates[][2] = {{44100, 15625}, {48000, 15625}, {22050, 15625}, {15625, 15625},
                                      {8000, 15625},  {11025, 7813},  {96000, 3906},  {1000, 64000},
                                      {15625, 15624}, {22050, 44100}, {44100, 5208},  {7999, 8000}};
  static const int32_t kSections[] = {0, 0, 1, 2, 2, 3, 4, 5, 6, -1};
  static const float kVolumes[] = {1.0f, 0.3f, 1.7f, -1.0f, 24.0f, 1e-41f, 0.0f, 1e38f,
                                   std::numeric_limits<float>::quiet_NaN()};
  const auto& rates = kRates[lcg.below(std::size(kRates))];
  Setting s{rates[0], rates[1], kSections[lcg.below(std::size(kSections))],
            kSections[lcg.below(std::size(kSections))], 0.0f, 0.0f, kVolumes[lcg.below(std::size(kVolumes))]};
  s.hp_cut = 0.0001f + static_cast<float>(lcg.below(10000)) / 10000.0f;
  s.lp_cut = 0.0001f + static_cast<float>(lcg.below(10000)) / 10000.0f;
  return s;
}

void start(EngineState& engine, const Setting& s) {
  engine_set_freq(engine, s.src, s.dst);
  engine_set_vol(engine, s.volume);
  engine_set_filter(engine, s.hp_sections, s.hp_cut, s.lp_sections, s.lp_cut);
  engine_init_m6258(engine);
}

void expect_same_cascade(const PreFilterCascade& a, const PreFilterCascade& b, const std::string& where) {
  EXPECT_TRUE(same_bits(a.w, b.w, sizeof a.w) && same_bits(a.w1, b.w1, sizeof a.w1) &&
              same_bits(a.w2, b.w2, sizeof a.w2) && same_bits(a.x, b.x, sizeof a.x))
      << where;
}

// The parts of the record a later call or the flush reads.
void expect_same_state(const EngineState& a, const EngineState& b, const std::string& where) {
  expect_same_cascade(a.lowpass, b.lowpass, where + ", low-pass");
  expect_same_cascade(a.highpass, b.highpass, where + ", high-pass");
  const auto pending_a = static_cast<const float*>(a.resampler.write_pos) - a.resample_out;
  const auto pending_b = static_cast<const float*>(b.resampler.write_pos) - b.resample_out;
  ASSERT_EQ(pending_a, pending_b) << where;
  EXPECT_TRUE(same_bits(a.resample_out, b.resample_out, size_t(pending_a) * sizeof(float))) << where << ", pending";
  ASSERT_EQ(a.resampler.count, b.resampler.count) << where;
  EXPECT_TRUE(same_bits(&a.resampler.position, &b.resampler.position, sizeof(float))) << where << ", position";
  EXPECT_TRUE(same_bits(a.resampler.window, b.resampler.window, size_t(a.resampler.count) * sizeof(float)))
      << where << ", window";
  EXPECT_EQ(a.encoder.step_index, b.encoder.step_index) << where;
  EXPECT_EQ(a.encoder.predicted, b.encoder.predicted) << where;
}

// The streams a comparison runs.
struct Streams {
  int trials = 40;
  std::span<const Setting> settings;  // one per trial, cycled; random when empty
  uint32_t length = 20000;            // samples per stream: length + below(extra)
  uint32_t extra = 40000;
  uint32_t long_call = 20000;  // one call in eight is up to this long, the others up to 700
};

// Runs streams through `tested` and a one-at-a-time reference side by side,
// in random splits, comparing after every call.
void expect_same_as_one_at_a_time(EngineState& tested, uint64_t seed, const Streams& streams = {}) {
  Lcg lcg{seed};
  auto reference = std::make_unique<EngineState>();
  reference->batch_path = BatchPath::kOneAtATime;
  // Streams follow one another on the same records, so that the cascades'
  // values carry over as they do in the library.
  for (int trial = 0; trial < streams.trials; ++trial) {
    const Setting setting = streams.settings.empty() ? random_setting(lcg)
                                                     : streams.settings[size_t(trial) % streams.settings.size()];
    const std::string where = "trial " + std::to_string(trial) + " (" + describe(setting) + ")";
    start(*reference, setting);
    start(tested, setting);
    const auto input = random_input(lcg, streams.length + lcg.below(streams.extra));
    const size_t room = size_t(double(input.size()) * setting.dst / setting.src) + 4096;
    std::vector<uint8_t> out_reference(room), out_tested(room);
    for (size_t at = 0; at < input.size();) {
      // Mostly short calls, now and then a long one.
      const uint32_t scale = lcg.below(8) == 0 ? streams.long_call : 700;
      const auto n = static_cast<int32_t>(std::min<size_t>(1 + lcg.below(scale), input.size() - at));
      const int32_t a = engine_cvpcm(*reference, input.data() + at, out_reference.data(), n);
      const int32_t b = engine_cvpcm(tested, input.data() + at, out_tested.data(), n);
      const std::string call = where + ", call at sample " + std::to_string(at);
      ASSERT_EQ(b, a) << call;
      ASSERT_TRUE(same_bits(out_tested.data(), out_reference.data(), size_t(a))) << call;
      expect_same_state(tested, *reference, call);
      if (testing::Test::HasFailure()) return;
      at += size_t(n);
    }
    const int32_t a = engine_cvpcm_fin(*reference, out_reference.data());
    const int32_t b = engine_cvpcm_fin(tested, out_tested.data());
    ASSERT_EQ(b, a) << where << ", flush";
    ASSERT_TRUE(same_bits(out_tested.data(), out_reference.data(), size_t(a))) << where << ", flush";
  }
}

class PipelinePaths : public testing::TestWithParam<BatchPath> {};

TEST_P(PipelinePaths, MatchTheOneAtATimePipelineCallByCall) {
  auto batched = std::make_unique<EngineState>();
  batched->batch_path = GetParam();
  batched->pipeline_threads = 1;
  expect_same_as_one_at_a_time(*batched, 2024);
}

// The threaded pipeline, forced on for calls of any length so that the
// threads hand over at every stretch and chunk boundary, in every layout:
// two threads, three and four (the last splits a two-section cascade).
class ThreadedPipeline : public testing::TestWithParam<std::tuple<BatchPath, int32_t>> {};

TEST_P(ThreadedPipeline, MatchesTheOneAtATimePipelineCallByCall) {
  auto threaded = std::make_unique<EngineState>();
  threaded->batch_path = std::get<0>(GetParam());
  threaded->pipeline_threads = std::get<1>(GetParam());
  threaded->threaded_min_samples = 1;
  expect_same_as_one_at_a_time(*threaded, 2025 + uint64_t(threaded->pipeline_threads));
}

// Settings that take each layout: the program's two-section low-pass split
// between threads, with a high-pass after it, a two-section high-pass split
// alone, a first cascade of three sections (no split), no cascades, and the
// largest ratio.
const Setting kLayoutSettings[] = {
    {44100, 15625, 0, 2, 0.0625f, 0.48f, 1.0f}, {48000, 15625, 1, 2, 0.1f, 0.4f, 0.3f},
    {22050, 15625, 2, 0, 0.05f, 0.5f, 1.7f},    {44100, 15625, 2, 3, 0.2f, 0.3f, 1.0f},
    {44100, 5208, 0, 0, 0.0f, 0.0f, -1.0f},     {1000, 64000, 0, 2, 0.0625f, 0.48f, 1.0f},
};

// Calls on both sides of the length from which a call is threaded, on the
// processors' default thread count, so that one call leaves the state the
// next takes on another path.
TEST_P(ThreadedPipeline, MatchesWhenCallsChangePaths) {
  auto threaded = std::make_unique<EngineState>();
  threaded->batch_path = std::get<0>(GetParam());
  threaded->pipeline_threads = std::get<1>(GetParam());
  Streams streams;
  streams.trials = int(std::size(kLayoutSettings));
  streams.settings = kLayoutSettings;
  streams.length = 150000;
  streams.extra = 100000;
  streams.long_call = 2 * kThreadedMinSamples;
  expect_same_as_one_at_a_time(*threaded, 77 + uint64_t(threaded->pipeline_threads), streams);
}

INSTANTIATE_TEST_SUITE_P(PathsAndThreads, ThreadedPipeline,
                         testing::Combine(testing::ValuesIn(runnable_batched_paths()), testing::Values(2, 3, 4)),
                         [](const testing::TestParamInfo<std::tuple<BatchPath, int32_t>>& test) {
                           return batch_path_test_name({std::get<0>(test.param), test.index}) + "_" +
                                  std::to_string(std::get<1>(test.param)) + "_threads";
                         });

INSTANTIATE_TEST_SUITE_P(Paths, PipelinePaths, testing::ValuesIn(runnable_batched_paths()),
                         batch_path_test_name);

// The drain's rounding on each path: every quarter from beyond the 16-bit
// range on one side to beyond it on the other (ties, near-ties and
// saturation), the floats next to each half, and values of every magnitude
// and kind.
TEST_P(PipelinePaths, RoundBlocksLikeRoundToInt16) {
  std::vector<float> values;
  for (int32_t k = -4 * 40000; k <= 4 * 40000; ++k) values.push_back(static_cast<float>(k) / 4.0f);
  for (int32_t k = -2 * 32770; k <= 2 * 32770; k += 2) {
    const float half = (static_cast<float>(k) + 1.0f) / 2.0f;
    values.push_back(std::nextafter(half, 0.0f));
    values.push_back(std::nextafter(half, half * 2.0f));
  }
  for (uint32_t bits = 0; bits < 0xFFFFF000u; bits += 0x100001u) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(), -0.0f}) {
    values.push_back(v);
  }
  std::vector<int16_t> got(values.size());
  round_block_to_int16(values.data(), got.data(), int32_t(values.size()), GetParam());
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(got[i], round_to_int16(values[i])) << values[i];
  }
}

}  // namespace
}  // namespace voxkiln
