// Decoder models: hand-computed code sequences under each model, the chip
// model against the codec's own decoder, and the names.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codec/adpcm.h"
#include "models/decoder_model.h"

namespace {

using namespace voxkiln;
using models::DecoderModel;

std::vector<int32_t> accumulators_of(DecoderModel model, const std::vector<uint8_t>& codes) {
  models::ModelState state;
  std::vector<int32_t> out;
  for (uint8_t code : codes) out.push_back(models::step(model, state, code));
  return out;
}

struct SequenceCase {
  const char* what;
  DecoderModel model;
  std::vector<uint8_t> codes;
  std::vector<int32_t> accumulators;
};

// Worked by hand from the step table. Code 7 at step s adds
// (s >> 3) + s + (s >> 1) + (s >> 2) and raises the step index by 8: from
// reset the steps are 16, 34, 73, 157, 337, 724, 1552 and the deltas 30, 63,
// 136, 293, 631, 1357, 2910. The leaky model first takes 245/256 of the
// accumulator, truncated toward zero: 30 -> 28, 91 -> 87, 223 -> 213,
// 506 -> 484, 1115 -> 1067, and -30 -> -28, -32 -> -30, -33 -> -31,
// -34 -> -32.
const SequenceCase kSequences[] = {
    {"rising to the limit", DecoderModel::kChip, {7, 7, 7, 7, 7, 7, 7}, {30, 93, 229, 522, 1153, 2047, 2047}},
    {"rising to the limit", DecoderModel::kClamp10, {7, 7, 7, 7, 7, 7, 7}, {30, 93, 229, 511, 511, 511, 511}},
    {"rising to the limit", DecoderModel::kLeaky, {7, 7, 7, 7, 7, 7, 7}, {30, 91, 223, 506, 1115, 2047, 2047}},
    // No limit: 1153 + 1357, then 2510 + 2910.
    {"rising past the limit", DecoderModel::kUnclamped, {7, 7, 7, 7, 7, 7, 7},
     {30, 93, 229, 522, 1153, 2510, 5420}},
    {"falling to the limit", DecoderModel::kChip, {15, 15, 15, 15, 15, 15, 15},
     {-30, -93, -229, -522, -1153, -2048, -2048}},
    {"falling to the limit", DecoderModel::kClamp10, {15, 15, 15, 15, 15, 15, 15},
     {-30, -93, -229, -512, -512, -512, -512}},
    // Step index 8 (34), then 7 (31), 6 (28), 5 (25): the smallest codes
    // shrink the step; code 0 adds an eighth.
    {"shrinking step", DecoderModel::kChip, {15, 8, 8, 8, 0}, {-30, -34, -37, -40, -37}},
    {"shrinking step", DecoderModel::kClamp10, {15, 8, 8, 8, 0}, {-30, -34, -37, -40, -37}},
    {"shrinking step", DecoderModel::kLeaky, {15, 8, 8, 8, 0}, {-30, -32, -33, -34, -29}},
    // Deltas computed once, (15 * step) >> 3: 30, 63, 136, 294 (the chip's
    // four terms give 293 at step 157), 631; an 11-bit clamp.
    {"rising to the limit", DecoderModel::kMdx, {7, 7, 7, 7, 7, 7, 7}, {30, 93, 229, 523, 1023, 1023, 1023}},
    {"falling to the limit", DecoderModel::kMdx, {15, 15, 15, 15, 15, 15, 15},
     {-30, -93, -229, -523, -1024, -1024, -1024}},
    // Code 4 takes the step to 19, where code 3 adds (7 * 19) >> 3 = 16
    // once and 2 + 9 + 4 = 15 in four terms.
    {"the deltas part", DecoderModel::kMdx, {4, 3}, {18, 34}},
    {"the deltas part", DecoderModel::kChip, {4, 3}, {18, 33}},
    // The chip's deltas, clamped symmetrically.
    {"falling to the limit", DecoderModel::kX68Sound, {15, 15, 15, 15, 15, 15, 15},
     {-30, -93, -229, -522, -1153, -2047, -2047}},
    {"rising to the limit", DecoderModel::kX68Sound, {7, 7, 7, 7, 7, 7, 7}, {30, 93, 229, 522, 1153, 2047, 2047}},
    // Codes 0..3 at step index 0 leave it at 0: 2 + 8 + 4 each time.
    {"step index held at 0", DecoderModel::kChip, {3, 3, 3}, {14, 28, 42}},
    // Bits above the code are ignored.
    {"high bits ignored", DecoderModel::kChip, {0xF7, 0x17}, {30, 93}},
};

TEST(DecoderModels, FollowHandComputedSequences) {
  for (const SequenceCase& c : kSequences) {
    SCOPED_TRACE(std::string(c.what) + " under " + std::string(models::model_name(c.model)));
    EXPECT_EQ(accumulators_of(c.model, c.codes), c.accumulators);
  }
}

TEST(DecoderModels, LeakTruncatesTowardZero) {
  EXPECT_EQ(models::leak(1), 0);
  EXPECT_EQ(models::leak(-1), 0);
  EXPECT_EQ(models::leak(255), 244);
  EXPECT_EQ(models::leak(-255), -244);
  EXPECT_EQ(models::leak(-2048), -1960);
  EXPECT_EQ(models::leak(2047), 1959);
}

TEST(DecoderModels, StayWithinTheirLimitsOnAnyBytes) {
  std::mt19937 engine(3);
  std::vector<uint8_t> bytes(20000);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(engine());
  for (DecoderModel model : models::kAllModels) {
    models::ModelState state;
    std::vector<int32_t> out;
    models::decode_to_accumulators(model, bytes, state, out);
    const models::ModelLimits limits =
        models::has_clamp(model) ? models::model_limits(model) : models::kUnclampedGuard;
    for (int32_t a : out) {
      ASSERT_GE(a, limits.min) << models::model_name(model);
      ASSERT_LE(a, limits.max) << models::model_name(model);
    }
  }
}

// The chip model is the codec's decoder: the same accumulators and states,
// for random bytes decoded in pieces whose state carries over; its samples
// are the accumulators times 16, where the codec's are times 64/9.
TEST(ChipModel, EqualsTheCodecDecoder) {
  std::mt19937 engine(11);  // 32-bit values, in a wider result_type
  std::vector<uint8_t> bytes(30000);
  // Long runs of large codes reach both limits; random bytes wander.
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint32_t r = static_cast<uint32_t>(engine());
    bytes[i] = (i / 500) % 3 == 0 ? static_cast<uint8_t>(0x77 | ((r & 1) ? 0x88 : 0)) : static_cast<uint8_t>(r);
  }
  std::vector<int16_t> expected(2 * bytes.size());
  AdpcmDecoderState codec{};
  decoder_reset(codec);
  decode_bytes(bytes.data(), static_cast<int32_t>(bytes.size()), expected.data(), codec);

  models::ModelState state;
  std::vector<int16_t> samples;
  std::vector<int32_t> accumulators;
  models::ModelState accumulator_state;
  const size_t pieces[] = {1, 7, 1000, 2, 12345};
  size_t at = 0;
  for (size_t k = 0; at < bytes.size(); ++k) {
    const size_t n = std::min(pieces[k % 5], bytes.size() - at);
    const std::span<const uint8_t> piece(bytes.data() + at, n);
    models::decode_to_samples(DecoderModel::kChip, piece, state, samples);
    models::decode_to_accumulators(DecoderModel::kChip, piece, accumulator_state, accumulators);
    at += n;
  }
  ASSERT_EQ(samples.size(), expected.size());
  EXPECT_EQ(state.accumulator, codec.predicted);
  EXPECT_EQ(state.step_index, codec.step_index);
  for (size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(accumulator_to_sample(accumulators[i]), expected[i]) << "sample " << i;
    ASSERT_EQ(samples[i], accumulators[i] * 16) << "sample " << i;
  }
}

// Decoded samples at each model's full level: the 12-bit models times 16,
// clamp10 times 64, both limits near 16-bit full scale; the clamp-free
// model's values beyond the chip's range clip at 16 bits.
TEST(DecoderModels, SamplesSpanSixteenBitsFromEachModelsFullScale) {
  struct Case {
    DecoderModel model;
    int32_t accumulator;
    int16_t sample;
  };
  const Case cases[] = {
      {DecoderModel::kChip, 2047, 32752},      {DecoderModel::kChip, -2048, -32768},
      {DecoderModel::kChip, -1, -16},          {DecoderModel::kLeaky, 1000, 16000},
      {DecoderModel::kClamp10, 511, 32704},    {DecoderModel::kClamp10, -512, -32768},
      {DecoderModel::kUnclamped, 2047, 32752}, {DecoderModel::kUnclamped, 4063, 32767},
      {DecoderModel::kUnclamped, -6973, -32768},
      {DecoderModel::kMdx, 1023, 32736},       {DecoderModel::kMdx, -1024, -32768},
      // Two low bits dropped (without the DC blocker's memory).
      {DecoderModel::kX68Sound, 2047, 32704},  {DecoderModel::kX68Sound, -2047, -32768},
      {DecoderModel::kX68Sound, 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(models::model_sample(c.model, c.accumulator), c.sample)
        << models::model_name(c.model) << " " << c.accumulator;
  }
}

// The sound-emulation library's output stage: the accumulator's 2 low bits
// dropped, then out = ((in - in_prev) * 512 + 459 * out) >> 9, times 16.
// Codes 7, 7, 7, 0: 30, 93, 229, 248 -> 28, 92, 228, 248 -> 28,
// (64 * 512 + 459 * 28) >> 9 = 89, (136 * 512 + 459 * 89) >> 9 = 215,
// (20 * 512 + 459 * 215) >> 9 = 212; the state carries across calls.
TEST(DecoderModels, DcBlockerFollowsTheDroppedBits) {
  models::ModelState state = models::start_state(DecoderModel::kX68Sound);
  std::vector<int16_t> samples;
  models::decode_to_samples(DecoderModel::kX68Sound, std::vector<uint8_t>{0x77}, state, samples);
  models::decode_to_samples(DecoderModel::kX68Sound, std::vector<uint8_t>{0x07}, state, samples);
  EXPECT_EQ(samples, (std::vector<int16_t>{28 * 16, 89 * 16, 215 * 16, 212 * 16}));
}

// Every model's start: 0 but for the emulator's X68000 (clamp10) and the
// clamp-free extractors, which start at -2.
TEST(DecoderModels, StartWhereTheirPlayersStart) {
  for (DecoderModel model : models::kAllModels) {
    const int32_t expected = model == DecoderModel::kClamp10 || model == DecoderModel::kUnclamped ? -2 : 0;
    EXPECT_EQ(models::start_state(model).accumulator, expected) << models::model_name(model);
    EXPECT_EQ(models::start_state(model).step_index, 0);
  }
}

TEST(ModelNames, ParseWhatTheyPrintAndNothingElse) {
  for (DecoderModel model : models::kAllModels) {
    EXPECT_EQ(models::parse_model(models::model_name(model)), model);
  }
  EXPECT_EQ(models::model_name(DecoderModel::kClamp10), "clamp10");
  std::string names;
  for (DecoderModel model : models::kAllModels) names += std::string(models::model_name(model)) + " ";
  EXPECT_EQ(names, "chip clamp10 leaky unclamped mdx x68sound ");
  for (const char* bad : {"", "Chip", "clamp", "leaky ", "12bit"}) {
    EXPECT_FALSE(models::parse_model(bad).has_value()) << bad;
  }
}

}  // namespace
