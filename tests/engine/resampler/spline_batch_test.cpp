// The batched form of the spline kernels against the one-at-a-time form, on
// every code path: the eliminated diagonal, the window solves on long random
// streams, and kernel 10's stretches of pushes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/batch_paths.h"
#include "resampler/spline_batch/spline_batch.h"
#include "resampler/resampler.h"

namespace voxkiln {
namespace {

uint32_t bits_of(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Equal to the bit, or both not-a-number (whose payloads the engine never
// looks at: a NaN output becomes 0 at the encoder).
bool same_float(float a, float b) { return bits_of(a) == bits_of(b) || (std::isnan(a) && std::isnan(b)); }

struct Lcg {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 32);
  }
  double unit() { return next() / 4294967296.0; }
};

// Kinds of sample streams: what the pipeline pushes, and values that stress
// the single-precision stores.
enum class Stream { kAudio, kSteps, kAnyFinite, kTinyAndHuge, kWithSpecials };

const char* stream_name(Stream s) {
  switch (s) {
    case Stream::kAudio: return "audio";
    case Stream::kSteps: return "steps";
    case Stream::kAnyFinite: return "any-finite";
    case Stream::kTinyAndHuge: return "tiny-and-huge";
    case Stream::kWithSpecials: return "with-specials";
  }
  return "?";
}

std::vector<float> make_stream(Stream kind, size_t count, uint64_t seed) {
  Lcg lcg{seed};
  std::vector<float> out(count);
  float level = 0.0f;
  for (float& v : out) {
    switch (kind) {
      case Stream::kAudio:  // 16-bit samples at the default volume
        v = static_cast<float>(static_cast<int16_t>(lcg.next() >> 16)) * 0.0625f;
        break;
      case Stream::kSteps:  // held levels near full scale
        if (lcg.next() % 13 == 0) level = (lcg.next() & 1 ? 2047.9375f : -2048.0f) * (lcg.unit() > 0.2 ? 1.0f : 0.5f);
        v = level;
        break;
      case Stream::kAnyFinite: {  // any finite bit pattern, subnormals included
        uint32_t b;
        do b = lcg.next();
        while ((b & 0x7F800000u) == 0x7F800000u);
        std::memcpy(&v, &b, sizeof v);
        break;
      }
      case Stream::kTinyAndHuge: {
        const float mantissa = static_cast<float>(lcg.unit() * 2.0 - 1.0);
        const int exponent = lcg.next() & 1 ? -140 + static_cast<int>(lcg.next() % 30)
                                            : 100 + static_cast<int>(lcg.next() % 28);
        v = std::ldexp(mantissa, exponent);
        break;
      }
      case Stream::kWithSpecials: {
        const uint32_t pick = lcg.next() % 64;
        if (pick == 0) v = std::numeric_limits<float>::infinity();
        else if (pick == 1) v = -std::numeric_limits<float>::infinity();
        else if (pick == 2) v = std::numeric_limits<float>::quiet_NaN();
        else if (pick < 8) v = pick & 1 ? 0.0f : -0.0f;
        else v = static_cast<float>(static_cast<int32_t>(lcg.next())) * 1e-3f;
        break;
      }
    }
  }
  return out;
}

constexpr Stream kStreams[] = {Stream::kAudio, Stream::kSteps, Stream::kAnyFinite, Stream::kTinyAndHuge,
                               Stream::kWithSpecials};

// The diagonal eliminated at run time, from spacings the compiler cannot see
// through.
TEST(SplineDiagonal, TableHoldsTheEliminationOfEverySpan) {
  volatile float spacing[kNodeCount];
  for (int i = 0; i < kNodeCount; ++i) spacing[i] = node_spacing[i];
  for (int n = 8; n <= kMaxSpan; ++n) {
    float d[kNodeCount];
    d[1] = static_cast<float>(2.0 * spacing[1] + 2.5 * spacing[0]);
    d[n - 2] = static_cast<float>(2.0 * spacing[n - 3] + 2.5 * spacing[n - 2]);
    for (int i = 2; i <= n - 3; ++i) d[i] = static_cast<float>(2.0 * (double{spacing[i - 1]} + spacing[i]));
    for (int i = 2; i <= n - 2; ++i) {
      d[i] = static_cast<float>(d[i] - double{spacing[i - 1]} * spacing[i - 1] / d[i - 1]);
    }
    for (int i = 1; i <= n - 3; ++i) ASSERT_EQ(bits_of(kEliminatedDiagonal.row[i]), bits_of(d[i])) << n << " row " << i;
    ASSERT_EQ(bits_of(kEliminatedDiagonal.last[n]), bits_of(d[n - 2])) << n;
  }
}

// The fit as the straightforward run computes it, eliminating its diagonal
// on every run.
void textbook_fit(const float* y, int n, float* m) {
  const float* h = node_spacing;
  float d[kNodeCount];
  d[1] = static_cast<float>(2.0 * h[1] + 2.5 * h[0]);
  d[n - 2] = static_cast<float>(2.0 * h[n - 3] + 2.5 * h[n - 2]);
  for (int i = 2; i <= n - 3; ++i) d[i] = static_cast<float>(2.0 * (double{h[i - 1]} + h[i]));
  for (int i = 1; i <= n - 2; ++i) {
    m[i] = static_cast<float>(6.0 * ((double{y[i + 1]} - y[i]) / h[i] - (double{y[i]} - y[i - 1]) / h[i - 1]));
  }
  for (int i = 2; i <= n - 2; ++i) {
    d[i] = static_cast<float>(d[i] - double{h[i - 1]} * h[i - 1] / d[i - 1]);
    m[i] = static_cast<float>(m[i] - double{m[i - 1]} * h[i - 1] / d[i - 1]);
  }
  m[n - 2] = static_cast<float>(double{m[n - 2]} / d[n - 2]);
  for (int i = n - 3; i >= 1; --i) m[i] = static_cast<float>((m[i] - double{h[i]} * m[i + 1]) / d[i]);
  m[0] = static_cast<float>(0.5 * m[1]);
  m[n - 1] = static_cast<float>(0.5 * m[n - 2]);
}

TEST(SplineFit, MatchesTheRunThatEliminatesItsOwnDiagonal) {
  for (Stream kind : kStreams) {
    const auto y = make_stream(kind, 4000, 7);
    for (int n : {8, 9, 12, 65, 128}) {
      for (size_t at = 0; at + size_t(n) <= y.size(); at += 37) {
        float expected[kNodeCount], got[kNodeCount];
        textbook_fit(y.data() + at, n, expected);
        spline_fit(y.data() + at, n, got);
        for (int i = 0; i < n; ++i) {
          ASSERT_TRUE(same_float(got[i], expected[i]))
              << stream_name(kind) << " span " << n << " at " << at << " M[" << i << "]";
        }
      }
    }
  }
}

class BatchedSolve : public testing::TestWithParam<BatchPath> {};

// Which runs of a stream are solved: all of them, as at equal rates; every
// third, as when down-sampling; an irregular choice with runs of neighbours
// in it.
std::vector<std::vector<int32_t>> run_choices(int32_t windows) {
  std::vector<std::vector<int32_t>> choices(3);
  Lcg lcg{99};
  for (int32_t r = 0; r < windows; ++r) {
    choices[0].push_back(r);
    if (r % 3 == 1) choices[1].push_back(r);
    if (lcg.next() % 5 < 2) choices[2].push_back(r);
  }
  return choices;
}

TEST_P(BatchedSolve, MatchesTheFitOfEachWindow) {
  const BatchPath path = GetParam();
  constexpr size_t kLength = 30000;
  for (Stream kind : kStreams) {
    const auto y = make_stream(kind, kLength, 1234);
    std::vector<double> rhs(kLength);
    spline_second_differences(path, y.data(), 1, int32_t(kLength) - 1, rhs.data());
    const auto windows = int32_t(kLength) - 7;
    for (const auto& runs : run_choices(windows)) {
      std::vector<float> m1(kLength, -1.0f), m2(kLength, -1.0f);
      spline_solve_runs(path, rhs.data(), runs.data(), int32_t(runs.size()), m1.data(), m2.data());
      for (int32_t r : runs) {
        float m[kEngineSplineSpan];
        spline_fit(y.data() + r, kEngineSplineSpan, m);
        ASSERT_TRUE(same_float(m1[size_t(r)], m[1]) && same_float(m2[size_t(r)], m[2]))
            << stream_name(kind) << ", window " << r << " of " << runs.size();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, BatchedSolve, testing::ValuesIn(runnable_batched_paths()),
                         batch_path_test_name);

// Kernel 10 driven directly: one push at a time with a drain before every
// push, against stretches that drain only when a push stops for room. The
// outputs, in order, and the state after each stretch must agree.
struct Converter {
  ResamplerState state{};
  float area[kResampleOutSlots] = {};
  std::vector<float> taken;

  Converter(int32_t src, int32_t dst) { resampler_setup(10, state, area, src, dst, 6, 0); }

  int32_t pending() const { return int32_t(static_cast<float*>(state.write_pos) - area); }

  // Takes the pending outputs in pairs, as the pipeline's drain does.
  void drain() {
    const int32_t k = pending();
    taken.insert(taken.end(), area, area + (k & ~1));
    if (k & 1) area[0] = area[k - 1];
    state.write_pos = area + (k & 1);
  }

  void finish() {
    taken.insert(taken.end(), area, area + pending());
    state.write_pos = area;
  }
};

void expect_same_state(const ResamplerState& a, const ResamplerState& b, const std::string& where) {
  ASSERT_EQ(a.count, b.count) << where;
  ASSERT_EQ(bits_of(a.position), bits_of(b.position)) << where;
  for (int i = 0; i <= a.count && i < kWindowCells; ++i) {
    ASSERT_TRUE(same_float(a.window[i], b.window[i])) << where << ", window[" << i << "]";
  }
}

class StretchPushes : public testing::TestWithParam<BatchPath> {};

TEST_P(StretchPushes, MatchPushesOneAtATime) {
  const BatchPath path = GetParam();
  struct Rates {
    int32_t src, dst;
  };
  const Rates rates[] = {{44100, 15625}, {15625, 15625}, {8000, 15625}, {1000, 64000}, {15625, 15624},
                         {3, 2},         {1, 510},       {96000, 3906}, {2147483647, 1}};
  auto stretch = std::make_unique<SplineStretch>();
  for (const Rates& r : rates) {
    for (Stream kind : {Stream::kAudio, Stream::kWithSpecials}) {
      const std::string where = std::to_string(r.src) + " -> " + std::to_string(r.dst) + ", " + stream_name(kind);
      const auto input = make_stream(kind, int64_t{r.dst} > 100 * int64_t{r.src} ? 3000 : 40000, 5);
      auto one = std::make_unique<Converter>(r.src, r.dst);
      auto batched = std::make_unique<Converter>(r.src, r.dst);
      ASSERT_TRUE(spline_stretch_applies(batched->state)) << where;
      Lcg lcg{uint64_t(r.src) * 31 + uint64_t(r.dst)};
      for (size_t at = 0; at < input.size();) {
        const auto n = int32_t(std::min<size_t>(1 + lcg.next() % kStretchSamples, input.size() - at));
        for (int32_t i = 0; i < n; ++i) {
          one->drain();
          resampler_push(one->state, input[at + size_t(i)]);
        }
        spline_stretch_begin(batched->state, *stretch, n);
        std::copy(input.begin() + long(at), input.begin() + long(at) + n, spline_stretch_input(*stretch));
        SplinePlan plan(batched->state, *stretch);
        plan.finish();
        spline_stretch_solve(*stretch, path);
        // A drained area holds the next run: each call after a drain gets further.
        for (int32_t before = -1, next; (next = spline_stretch_push(batched->state, *stretch, n, path)) < n;
             before = next) {
          ASSERT_GT(next, before) << where << ": no push after a drain";
          batched->drain();
        }
        expect_same_state(batched->state, one->state, where + " after sample " + std::to_string(at + size_t(n)));
        at += size_t(n);
      }
      one->finish();
      batched->finish();
      ASSERT_EQ(batched->taken.size(), one->taken.size()) << where;
      for (size_t i = 0; i < one->taken.size(); ++i) {
        ASSERT_TRUE(same_float(batched->taken[i], one->taken[i])) << where << ", output " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, StretchPushes, testing::ValuesIn(runnable_batched_paths()),
                         batch_path_test_name);

// Steps so small that one run could overfill a drained area, and states no
// set-up leaves, are left to the kernel's own push.
TEST(StretchPushes, ApplyOnlyToKernelTenWithRoomForEveryRun) {
  ResamplerState state{};
  float area[kResampleOutSlots];
  EXPECT_FALSE(spline_stretch_applies(state));
  resampler_setup(10, state, area, 1, 510, 6, 0);
  EXPECT_TRUE(spline_stretch_applies(state));
  resampler_setup(10, state, area, 1, 511, 6, 0);
  EXPECT_FALSE(spline_stretch_applies(state));
  for (int32_t kernel : {2, 9, 14}) {
    resampler_setup(kernel, state, area, 44100, 15625, 6, 0);
    EXPECT_FALSE(spline_stretch_applies(state)) << kernel;
  }
  resampler_setup(10, state, area, 44100, 15625, 12, 0);
  EXPECT_FALSE(spline_stretch_applies(state)) << "span 12";
}

}  // namespace
}  // namespace voxkiln
