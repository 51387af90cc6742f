// The engine pipeline on a record of its own: pre-filter control, rates,
// volume, the drain-before-push encoding and the flush.
#include "pipeline/pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

namespace voxkiln {
namespace {

// A record as the library holds it at load: all zero, default volume.
std::unique_ptr<EngineState> fresh_engine() { return std::make_unique<EngineState>(); }

// Speech-like test signal: a few partials and a little deterministic noise,
// near full scale.
std::vector<int16_t> test_signal(size_t count, int32_t rate) {
  std::vector<int16_t> samples(count);
  uint32_t noise = 12345;
  for (size_t i = 0; i < count; ++i) {
    const double t = double(i) / rate;
    noise = noise * 1664525u + 1013904223u;
    const double v = 14000 * std::sin(2 * M_PI * 220 * t) + 9000 * std::sin(2 * M_PI * 1330 * t) +
                     5000 * std::sin(2 * M_PI * 4100 * t) + double(int32_t(noise >> 20) - 2048);
    samples[i] = int16_t(std::lrint(v));
  }
  return samples;
}

// Room the caller provides, as the front end sizes it: four times the
// expected bytes plus a margin.
size_t output_room(size_t samples, int32_t src, int32_t dst) {
  return size_t(double(samples) * 2 * dst / src) + 2048;
}

// Encodes `input` in consecutive cvpcm calls of the given lengths (cycled),
// then flushes. Checks that nothing is written past the bytes reported.
std::vector<uint8_t> encode_in_pieces(const std::vector<int16_t>& input, int32_t src, int32_t dst,
                                      const std::vector<int32_t>& pieces, float volume = 1.0f) {
  auto engine = fresh_engine();
  engine_start_stream(*engine, src, dst, volume);
  constexpr uint8_t kUntouched = 0xA5;
  std::vector<uint8_t> out(output_room(input.size(), src, dst), kUntouched);
  size_t used = 0;
  size_t pos = 0;
  for (size_t k = 0; pos < input.size(); ++k) {
    const int32_t n = std::min<int32_t>(pieces[k % pieces.size()], int32_t(input.size() - pos));
    used += size_t(engine_cvpcm(*engine, input.data() + pos, out.data() + used, n));
    pos += size_t(n);
  }
  used += size_t(engine_cvpcm_fin(*engine, out.data() + used));
  EXPECT_LE(used, out.size());
  for (size_t i = used; i < out.size(); ++i) {
    if (out[i] != kUntouched) {
      ADD_FAILURE() << "byte " << i << " written beyond the " << used << " reported";
      break;
    }
  }
  out.resize(used);
  return out;
}

// Records are independent: two streams with different rates, volumes and
// filters, fed call by call in turn, write exactly the bytes each writes on
// its own. Nothing of one stream lives outside its record.
TEST(Pipeline, TwoRecordsInterleavedCallByCallWriteTheBytesOfEachAlone) {
  struct Stream {
    int32_t src, dst;
    float volume;
    int32_t hp_sections;  // a high-pass at 0.01 in one stream only
    std::vector<int32_t> pieces;
    std::vector<int16_t> input;
    std::unique_ptr<EngineState> engine = fresh_engine();
    std::vector<uint8_t> out = {};
    size_t used = 0, pos = 0, calls = 0;

    void start() {
      engine = fresh_engine();
      engine_start_stream(*engine, src, dst, volume);
      engine_set_filter(*engine, hp_sections, 0.01f, kStreamLowpassSections, kStreamLowpassCut);
      out.assign(output_room(input.size(), src, dst), 0);
      used = pos = calls = 0;
    }
    bool done() const { return pos >= input.size(); }
    void next_call() {
      const int32_t n = std::min<int32_t>(pieces[calls++ % pieces.size()], int32_t(input.size() - pos));
      used += size_t(engine_cvpcm(*engine, input.data() + pos, out.data() + used, n));
      pos += size_t(n);
    }
    std::vector<uint8_t> finish() {
      used += size_t(engine_cvpcm_fin(*engine, out.data() + used));
      return {out.begin(), out.begin() + std::ptrdiff_t(used)};
    }
  };
  Stream streams[2] = {{44100, 15625, 1.0f, 0, {1, 700, 3, 513, 64}, test_signal(30000, 44100)},
                       {22050, 7813, 0.6f, 1, {511, 2, 1031, 9}, test_signal(21000, 22050)}};

  std::vector<uint8_t> alone[2];
  for (int k = 0; k < 2; ++k) {
    streams[k].start();
    while (!streams[k].done()) streams[k].next_call();
    alone[k] = streams[k].finish();
  }

  for (Stream& stream : streams) stream.start();
  while (!streams[0].done() || !streams[1].done()) {
    for (Stream& stream : streams) {
      if (!stream.done()) stream.next_call();
    }
  }
  for (int k = 0; k < 2; ++k) EXPECT_EQ(streams[k].finish(), alone[k]) << "stream " << k;
}

TEST(Pipeline, SplittingTheInputGivesTheSameBytes) {
  struct Case {
    int32_t src, dst;
  };
  const Case rates[] = {{44100, 15625}, {48000, 15625}, {22050, 15625}, {15625, 15625}, {8000, 15625}};
  const std::vector<std::vector<int32_t>> splits = {{1}, {2, 3}, {7, 128, 1}, {1000}, {4095, 17}};
  for (const Case& r : rates) {
    const auto input = test_signal(20000, r.src);
    const auto whole = encode_in_pieces(input, r.src, r.dst, {int32_t(input.size())});
    // About one byte per two output samples.
    EXPECT_NEAR(double(whole.size()), static_cast<double>(input.size()) / 2.0 * r.dst / r.src, 8.0);
    for (const auto& split : splits) {
      EXPECT_EQ(encode_in_pieces(input, r.src, r.dst, split), whole)
          << r.src << " -> " << r.dst << ", first piece " << split[0];
    }
  }
}

TEST(Pipeline, EqualRatesEncodeEveryInputButTheLastSeven) {
  auto engine = fresh_engine();
  engine_start_stream(*engine, 15625, 15625, 1.0f);
  const std::vector<int16_t> input(1001, 1600);
  std::vector<uint8_t> out(1024);
  const int32_t n = engine_cvpcm(*engine, input.data(), out.data(), int32_t(input.size()));
  const int32_t f = engine_cvpcm_fin(*engine, out.data() + n);
  // 1001 pushes give 994 outputs; the last push's output stays pending for
  // the flush.
  EXPECT_EQ(n, 496);
  EXPECT_EQ(f, 1);
}

// The flush encodes what the last push left: with an odd count the partner
// of the last sample is half of it.
TEST(Pipeline, FlushEncodesPendingSamplesInPairs) {
  struct Case {
    std::vector<float> pending;
    std::vector<int16_t> encoded;
  };
  const Case cases[] = {
      {{}, {}},
      {{100.0f, -100.0f}, {100, -100}},
      {{30.0f, 93.0f, 229.0f}, {30, 93, 229, 114}},  // 114.5 rounds to even
      {{10.6f}, {11, 5}},
  };
  for (const Case& c : cases) {
    auto engine = fresh_engine();
    engine_start_stream(*engine, 44100, 15625, 1.0f);
    std::copy(c.pending.begin(), c.pending.end(), engine->resample_out);
    engine->resampler.write_pos = engine->resample_out + c.pending.size();

    std::vector<uint8_t> out(8, 0xEE);
    const int32_t written = engine_cvpcm_fin(*engine, out.data());

    std::vector<uint8_t> expected(c.encoded.size() / 2);
    AdpcmEncoderState reference{};
    if (!c.encoded.empty()) {
      encode_block(expected.data(), c.encoded.data(), int32_t(c.encoded.size()), reference);
    }
    ASSERT_EQ(written, int32_t(expected.size())) << c.pending.size() << " pending";
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
    EXPECT_EQ(out[size_t(written)], 0xEE);
    EXPECT_EQ(engine->resampler.write_pos, engine->resample_out);
    EXPECT_EQ(engine_cvpcm_fin(*engine, out.data()), 0) << "a second flush has nothing left";
  }
}

TEST(Pipeline, SilenceStaysExactlyZero) {
  const std::vector<int16_t> silence(5000, 0);
  const auto bytes = encode_in_pieces(silence, 44100, 15625, {5000});
  ASSERT_FALSE(bytes.empty());
  // Zeros from the reset state alternate codes 0 and 8.
  for (uint8_t b : bytes) ASSERT_EQ(b, 0x80);
}

TEST(Pipeline, SetFilterClampsSectionCountsAndCuts) {
  struct Case {
    int32_t hp_sections, lp_sections;
    float hp_cut, lp_cut;
    int32_t hp_order, lp_order;
    float hp_cut_stored, lp_cut_stored;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0, 2, 0.0625f, 0.48f, 0, 4, 0.0625f, 0.48f},
      {6, 1000, 1.5f, 0.99995f, 10, 10, 0.9999f, 0.9999f},
      {5, 3, 0.0f, -1.0f, 10, 6, 0.0001f, 0.0001f},
      {-1, -7, nan, 0.00005f, -2, -14, 0.0001f, 0.0001f},
      {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0.5f, 0.5f,
       std::numeric_limits<int32_t>::min(), 10, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    auto engine = fresh_engine();
    engine_set_freq(*engine, 44100, 15625);
    engine_set_filter(*engine, c.hp_sections, c.hp_cut, c.lp_sections, c.lp_cut);
    EXPECT_EQ(engine->highpass.order, c.hp_order);
    EXPECT_EQ(engine->lowpass.order, c.lp_order);
    EXPECT_EQ(engine->highpass.cut, c.hp_cut_stored);
    EXPECT_EQ(engine->lowpass.cut, c.lp_cut_stored);
    EXPECT_EQ(engine->highpass.enabled, c.hp_order != 0);
    EXPECT_EQ(engine->lowpass.enabled, c.lp_order != 0);
  }
}

TEST(Pipeline, FilterFlagsFollowTheRates) {
  auto engine = fresh_engine();
  // Before any rate is set nothing is designed or enabled.
  engine_set_filter(*engine, 2, 0.1f, 2, 0.48f);
  EXPECT_FALSE(engine->lowpass.enabled);
  EXPECT_FALSE(engine->highpass.enabled);
  EXPECT_FALSE(engine->lowpass.designed);

  engine_set_freq(*engine, 44100, 15625);
  engine_set_filter(*engine, 2, 0.1f, 2, 0.48f);
  EXPECT_TRUE(engine->lowpass.enabled && engine->lowpass.designed);
  EXPECT_TRUE(engine->highpass.enabled && engine->highpass.designed);

  // Up-sampling turns the low-pass off until the filters are set again.
  engine_set_freq(*engine, 15625, 15625);
  EXPECT_FALSE(engine->lowpass.enabled);
  EXPECT_TRUE(engine->highpass.enabled);
  engine_set_filter(*engine, 0, 0.1f, 2, 0.48f);
  EXPECT_TRUE(engine->lowpass.enabled);
  EXPECT_FALSE(engine->highpass.enabled);
}

// A cascade that is enabled but runs no section, or whose design was
// refused, hands its input on unchanged: the bytes equal those of a run
// without pre-filters.
TEST(Pipeline, CascadeWithoutSectionsPassesItsInputThrough) {
  const int32_t src = 8000, dst = 24000;  // 0.48 x 12000 Hz is above 4000 Hz: refused
  const auto input = test_signal(6000, src);
  auto encode = [&](int32_t hp, int32_t lp) {
    auto engine = fresh_engine();
    engine_set_freq(*engine, src, dst);
    engine_set_filter(*engine, hp, 0.0625f, lp, 0.48f);
    engine_init_m6258(*engine);
    std::vector<uint8_t> out(output_room(input.size(), src, dst));
    int32_t n = engine_cvpcm(*engine, input.data(), out.data(), int32_t(input.size()));
    n += engine_cvpcm_fin(*engine, out.data() + n);
    out.resize(size_t(n));
    return out;
  };
  const auto plain = encode(0, 0);
  EXPECT_EQ(encode(-1, -1), plain);
  EXPECT_EQ(encode(0, 2), plain);
}

TEST(Pipeline, VolumeIsASixteenthOfTheFactor) {
  auto engine = fresh_engine();
  EXPECT_EQ(engine->volume, 0.0625f);
  const std::pair<float, float> cases[] = {
      {1.0f, 0.0625f}, {2.0f, 0.125f}, {-1.0f, -0.0625f}, {0.0f, 0.0f}, {0.3f, float(0.3f * 0.0625)}};
  for (auto [factor, stored] : cases) {
    engine_set_vol(*engine, factor);
    EXPECT_EQ(engine->volume, stored) << factor;
  }
}

TEST(Pipeline, RoundingToSixteenBitsIsTiesToEvenAndSaturates) {
  const std::pair<float, int16_t> cases[] = {
      {0.5f, 0},         {1.5f, 2},          {2.5f, 2},          {-0.5f, 0},
      {-1.5f, -2},       {-2.5f, -2},        {0.49999997f, 0},   {3.7f, 4},
      {-3.7f, -4},       {32766.5f, 32766},  {32767.4f, 32767},  {40000.0f, 32767},
      {-32768.4f, -32768}, {-1e9f, -32768},
      {std::numeric_limits<float>::infinity(), 32767},
      {-std::numeric_limits<float>::infinity(), -32768},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (auto [value, expected] : cases) EXPECT_EQ(round_to_int16(value), expected) << value;
}

// Rates the converter is not built for never write out of place: they emit
// nothing. A ratio of exactly 64 still converts.
TEST(Pipeline, UnconvertibleRatesEmitNothing) {
  struct Case {
    int32_t src, dst;
    bool converts;
  };
  const int32_t max = std::numeric_limits<int32_t>::max();
  const Case cases[] = {{1000, 64000, true},   {1000, 64001, false}, {0, 15625, false},
                        {44100, 0, false},     {-44100, 15625, false}, {44100, -1, false},
                        {1, max, false},       {max, 1, true}};
  const auto input = test_signal(3000, 44100);
  for (const Case& c : cases) {
    auto engine = fresh_engine();
    engine_start_stream(*engine, c.src, c.dst, 1.0f);
    // Room for 64 output samples per input sample, and a guard behind it.
    std::vector<uint8_t> out(input.size() * 32 + 4096, 0xA5);
    int32_t n = engine_cvpcm(*engine, input.data(), out.data(), int32_t(input.size()));
    n += engine_cvpcm_fin(*engine, out.data() + n);
    if (c.converts) {
      EXPECT_GT(n, 0) << c.src << " -> " << c.dst;
    } else {
      EXPECT_EQ(n, 0) << c.src << " -> " << c.dst;
    }
    ASSERT_LE(size_t(n), out.size() - 4096);
    EXPECT_EQ(out[size_t(n)], 0xA5);
  }
}

// Huge, infinite or undefined volumes saturate at the encoder instead of
// producing undefined 16-bit values. Without pre-filters a constant input
// comes out of the converter as that constant times the volume, so the bytes
// are those of the saturated constant.
TEST(Pipeline, ExtremeVolumesSaturate) {
  const float inf = std::numeric_limits<float>::infinity();
  // An infinite sample makes the spline's differences inf - inf: the
  // outputs are not a number and become 0, like those of a NaN volume.
  const std::pair<float, int16_t> cases[] = {
      {1e6f, 32767}, {-1e30f, -32768}, {inf, 0}, {-inf, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0}};
  const std::vector<int16_t> input(2000, 1000);
  for (auto [volume, saturated] : cases) {
    auto engine = fresh_engine();
    engine_set_freq(*engine, 44100, 15625);
    engine_set_vol(*engine, volume);
    engine_set_filter(*engine, 0, 0.0625f, 0, 0.48f);
    engine_init_m6258(*engine);
    std::vector<uint8_t> out(output_room(input.size(), 44100, 15625));
    int32_t n = engine_cvpcm(*engine, input.data(), out.data(), int32_t(input.size()));
    n += engine_cvpcm_fin(*engine, out.data() + n);
    ASSERT_GT(n, 0);
    out.resize(size_t(n));

    const std::vector<int16_t> constant(out.size() * 2, saturated);
    std::vector<uint8_t> expected(out.size());
    AdpcmEncoderState reference{};
    encode_block(expected.data(), constant.data(), int32_t(constant.size()), reference);
    EXPECT_EQ(out, expected) << "volume " << volume;
  }
}

// set_filter designs the low-pass for half the destination rate in whole
// hertz (7812 for 15625), as the front end's coefficients show.
TEST(Pipeline, LowpassIsDesignedForHalfTheDestinationRateInWholeHertz) {
  auto engine = fresh_engine();
  engine_start_stream(*engine, 44100, 15625, 1.0f);
  const BiquadSection expected[2] = {{1.01826, -0.295195, 0.0692142, 0.138428, 0.0692142},
                                     {1.16113, -0.645788, 0.121129, 0.242258, 0.121129}};
  ASSERT_TRUE(engine->lowpass.designed);
  for (int j = 0; j < 2; ++j) {
    const BiquadSection& got = engine->lowpass.sections[j];
    const double want[5] = {expected[j].fb1, expected[j].fb2, expected[j].b0, expected[j].b1, expected[j].b2};
    const double have[5] = {got.fb1, got.fb2, got.b0, got.b1, got.b2};
    for (int k = 0; k < 5; ++k) {
      EXPECT_NEAR(have[k], want[k], 5e-6 * std::abs(want[k])) << "section " << j << ", coefficient " << k;
    }
  }
}

TEST(Pipeline, CallsBeforeAnyRateDoNothing) {
  auto engine = fresh_engine();
  const int16_t input[4] = {1, 2, 3, 4};
  uint8_t out[4] = {};
  EXPECT_EQ(engine_cvpcm(*engine, input, out, 4), 0);
  EXPECT_EQ(engine_cvpcm_fin(*engine, out), 0);
  engine_set_freq(*engine, 44100, 15625);
  EXPECT_EQ(engine_cvpcm(*engine, input, out, 0), 0);
  EXPECT_EQ(engine_cvpcm(*engine, input, out, -5), 0);
}

TEST(Pipeline, Adpcm2pcmReturnsBytesOfSamples) {
  auto engine = fresh_engine();
  engine_init_m6258(*engine);
  const uint8_t bytes[3] = {0x77, 0x77, 0x77};
  int16_t samples[6] = {};
  EXPECT_EQ(engine_adpcm2pcm(*engine, bytes, samples, 3), 12);
  const int16_t expected[6] = {213, 661, 1628, 3712, 8199, 14556};
  EXPECT_TRUE(std::equal(samples, samples + 6, expected));
  EXPECT_EQ(engine_adpcm2pcm(*engine, bytes, samples, 0), 0);
  EXPECT_EQ(engine_adpcm2pcm(*engine, bytes, samples, -1), 0);
  // A count whose byte total does not fit the 32-bit result is refused.
  EXPECT_EQ(engine_adpcm2pcm(*engine, bytes, samples, std::numeric_limits<int32_t>::max() / 4 + 1), 0);
}

TEST(Pipeline, InitResetsBothCodecStreams) {
  auto engine = fresh_engine();
  engine->encoder = {0xFF, 3, 17, 900};
  engine->decoder = {20, -1000};
  engine_init_m6258(*engine);
  EXPECT_EQ(engine->encoder.phase, 0);
  EXPECT_EQ(engine->encoder.step_index, 0);
  EXPECT_EQ(engine->encoder.predicted, 0);
  EXPECT_EQ(engine->decoder.step_index, 0);
  EXPECT_EQ(engine->decoder.predicted, 0);
}

}  // namespace
}  // namespace voxkiln
