// MSM6258 encoder and decoder: code choice, 16-bit wrap-around, byte packing,
// the decoder's clamping and scaling, and the round trip between the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/adpcm.h"

namespace {

using namespace voxkiln;

// ---------------------------------------------------------------------------
// Delta routines

struct DeltaCase {
  uint16_t step;
  int16_t deltas[8];  // codes 0..7
};

// Each shifted term is truncated on its own: for step 23, code 7 gives 41,
// not 23 * 15 / 8 = 43.
const DeltaCase kDeltaCases[] = {
    {16, {2, 6, 10, 14, 18, 22, 26, 30}},
    {23, {2, 7, 13, 18, 25, 30, 36, 41}},
    {1552, {194, 582, 970, 1358, 1746, 2134, 2522, 2910}},
};

TEST(DeltaRoutines, GiveTruncatedTermSumsAndNegateWithTheSignBit) {
  for (const DeltaCase& c : kDeltaCases) {
    for (int code = 0; code < 8; ++code) {
      SCOPED_TRACE("step " + std::to_string(c.step) + " code " + std::to_string(code));
      EXPECT_EQ(delta_routines[code](c.step), c.deltas[code]);
      EXPECT_EQ(delta_routines[code + 8](c.step), -c.deltas[code]);
    }
  }
}

// ---------------------------------------------------------------------------
// Encoder, one sample at a time

// Encodes `samples` from the reset state and records each code and the state
// after it.
struct EncoderTrace {
  std::vector<int> codes;
  std::vector<int> predicted;
  std::vector<int> step_index;
};

EncoderTrace trace_from_reset(const std::vector<int16_t>& samples) {
  AdpcmEncoderState state{};
  encoder_reset(state);
  EncoderTrace trace;
  for (int16_t x : samples) {
    trace.codes.push_back(encode_sample(state, x));
    trace.predicted.push_back(state.predicted);
    trace.step_index.push_back(state.step_index);
  }
  return trace;
}

struct EncoderTraceCase {
  const char* name;
  std::vector<int16_t> samples;
  std::vector<int> codes;
  std::vector<int> predicted;
  std::vector<int> step_index;
};

const EncoderTraceCase kEncoderTraceCases[] = {
    // The difference equals the step: bit 2 stays clear.
    {"sample equal to the step", {16}, {3}, {14}, {0}},
    {"zeros alternate around zero", {0, 0, 0, 0}, {0, 8, 0, 8}, {2, 0, 2, 0}, {0, 0, 0, 0}},
    // The last predicted value passes 2047: the encoder does not clamp.
    {"constant 2047 overshoots the 12-bit range",
     {2047, 2047, 2047, 2047, 2047, 2047, 2047},
     {7, 7, 7, 7, 7, 4, 0},
     {30, 93, 229, 522, 1153, 1967, 2076},
     {8, 16, 24, 32, 40, 42, 41}},
    // Negating the difference -32768 leaves it negative: no magnitude bit.
    {"most negative sample", {-32768}, {8}, {-2}, {0}},
};

TEST(EncodeSample, FollowsTheTracesFromTheResetState) {
  for (const EncoderTraceCase& c : kEncoderTraceCases) {
    SCOPED_TRACE(c.name);
    const EncoderTrace trace = trace_from_reset(c.samples);
    EXPECT_EQ(trace.codes, c.codes);
    EXPECT_EQ(trace.predicted, c.predicted);
    EXPECT_EQ(trace.step_index, c.step_index);
  }
}

// One sample from a given state: the comparisons at their boundaries and the
// 16-bit wrap of the difference and of the predicted value.
struct EncodeStepCase {
  const char* name;
  int16_t step_index;
  int16_t predicted;
  int16_t sample;
  int code;
  int16_t predicted_after;
  int16_t step_index_after;
};

const EncodeStepCase kEncodeStepCases[] = {
    // Step 16: half 8, quarter 4. Each bit needs a strictly greater remainder.
    {"just above the step", 0, 0, 17, 4, 18, 2},
    {"equal to the quarter step", 0, 0, 4, 0, 2, 0},
    {"just above the quarter step", 0, 0, 5, 1, 6, 0},
    {"equal to the half step", 0, 0, 8, 1, 6, 0},
    {"step plus half plus quarter", 0, 0, 28, 6, 26, 6},
    {"just above step plus half plus quarter", 0, 0, 29, 7, 30, 8},
    {"negative, equal to the step", 0, 0, -16, 11, -14, 0},
    {"negative, just above the step", 0, 0, -17, 12, -18, 2},
    // Step 1552 (index 48), delta of code 0 is 194: 32700 + 194 wraps.
    {"predicted value wraps past 32767", 48, 32700, 32767, 0, -32642, 47},
    // 32767 - (-32642) wraps to -127; step 1411, delta of code 8 is -176.
    {"difference wraps, predicted wraps back", 47, -32642, 32767, 8, 32718, 46},
    // Step 1411: code 7 gives 1411 + 705 + 352 + 176; 47 + 8 is held at 48.
    {"index saturates at 48", 47, 0, 20000, 7, 2644, 48},
};

TEST(EncodeSample, HandlesComparisonBoundariesAndWrapAround) {
  for (const EncodeStepCase& c : kEncodeStepCases) {
    SCOPED_TRACE(c.name);
    AdpcmEncoderState state{};
    state.step_index = c.step_index;
    state.predicted = c.predicted;
    EXPECT_EQ(encode_sample(state, c.sample), c.code);
    EXPECT_EQ(state.predicted, c.predicted_after);
    EXPECT_EQ(state.step_index, c.step_index_after);
  }
}

// The code choice written the plain way: the sign, then the whole, half and
// quarter step compared in turn, each taken step subtracted, in 16-bit
// arithmetic; the delta and the index update from their own definitions.
uint8_t sequential_encode(AdpcmEncoderState& state, int16_t sample) {
  int16_t difference = wrap_to_int16(int32_t{sample} - state.predicted);
  uint8_t code = 0;
  if (difference < 0) {
    code = kCodeSign;
    difference = wrap_to_int16(-int32_t{difference});  // -32768 stays -32768
  }
  const auto step = static_cast<uint16_t>(StepSizeTable[state.step_index]);
  const auto whole = static_cast<int16_t>(step);
  const auto half = static_cast<int16_t>(step >> 1);
  const auto quarter = static_cast<int16_t>(step >> 2);
  if (difference > whole) {
    code |= kCodeWholeStep;
    difference = wrap_to_int16(difference - whole);
  }
  if (difference > half) {
    code |= kCodeHalfStep;
    difference = wrap_to_int16(difference - half);
  }
  if (difference > quarter) code |= kCodeQuarterStep;
  state.predicted = wrap_to_int16(state.predicted + code_delta(code, step));
  state.step_index = clamp_step_index(state.step_index + IndexAdjustTable[code]);
  return code;
}

// Every 16-bit difference at every step index, from predicted values that
// make the difference and the update wrap.
TEST(EncodeSample, MatchesTheSequentialCodeChoiceEverywhere) {
  for (int16_t index = 0; index <= kMaxStepIndex; ++index) {
    for (int16_t predicted : {int16_t{0}, int16_t{-32768}, int16_t{32000}}) {
      for (int32_t sample = -32768; sample <= 32767; ++sample) {
        AdpcmEncoderState got{0, 0, index, predicted};
        AdpcmEncoderState want = got;
        const uint8_t code = encode_sample(got, static_cast<int16_t>(sample));
        const uint8_t expected = sequential_encode(want, static_cast<int16_t>(sample));
        if (code != expected || got.predicted != want.predicted || got.step_index != want.step_index) {
          FAIL() << "step index " << index << ", predicted " << predicted << ", sample " << sample << ": code "
                 << int{code} << " (want " << int{expected} << "), predicted " << got.predicted << " (want "
                 << want.predicted << "), step index " << got.step_index << " (want " << want.step_index << ")";
        }
      }
    }
  }
}

// Blocks carry the chain from sample to sample: a long random walk across
// the whole step range, encoded in one block, gives the codes of the
// sequential choice sample by sample.
TEST(EncodeBlock, MatchesTheSequentialCodeChoiceOverLongStreams) {
  uint32_t lcg = 99;
  std::vector<int16_t> samples(1 << 18);
  int32_t level = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    lcg = lcg * 1664525u + 1013904223u;
    // Bursts of large jumps and stretches of small ones move the step index
    // up and down; now and then a full-scale value.
    const int32_t scale = ((i >> 10) & 1) ? 6000 : 40;
    level = std::clamp(level + static_cast<int32_t>(lcg >> 16) % (2 * scale + 1) - scale, -32768, 32767);
    samples[i] = (lcg & 0xFF) == 7 ? static_cast<int16_t>(lcg) : static_cast<int16_t>(level);
  }
  AdpcmEncoderState state{};
  encoder_reset(state);
  std::vector<uint8_t> bytes(samples.size() / 2);
  encode_block(bytes.data(), samples.data(), static_cast<int32_t>(samples.size()), state);

  AdpcmEncoderState reference{};
  encoder_reset(reference);
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint8_t code = sequential_encode(reference, samples[i]);
    const uint8_t got = (i % 2) ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0F;
    ASSERT_EQ(got, code) << "sample " << i;
  }
  EXPECT_EQ(state.predicted, reference.predicted);
  EXPECT_EQ(state.step_index, reference.step_index);
}

TEST(EncodeSample, StepIndexSaturatesAtBothEnds) {
  // Alternating large swings keep every difference above the largest step:
  // bit 2 is set on every code and the index climbs to 48 and stays there.
  AdpcmEncoderState state{};
  encoder_reset(state);
  for (int i = 0; i < 200; ++i) {
    const uint8_t code = encode_sample(state, (i % 2) ? -20000 : 20000);
    ASSERT_NE(code & kCodeWholeStep, 0) << "sample " << i;
    ASSERT_LE(state.step_index, kMaxStepIndex);
  }
  EXPECT_EQ(state.step_index, kMaxStepIndex);

  // Small differences at index 0 give codes 0-3 and 8-11 and keep it at 0.
  encoder_reset(state);
  const int16_t small[] = {3, -5, 10, 16, -16, 0, 1, -1, 12, -12};
  for (int16_t x : small) {
    const uint8_t code = encode_sample(state, static_cast<int16_t>(state.predicted + x));
    ASSERT_EQ(code & kCodeWholeStep, 0);
    ASSERT_EQ(state.step_index, 0);
  }
}

// ---------------------------------------------------------------------------
// Encoder, blocks and byte packing

struct BlockCase {
  const char* name;
  std::vector<int16_t> samples;
  std::vector<uint8_t> bytes;
};

const BlockCase kBlockCases[] = {
    {"eight zeros", {0, 0, 0, 0, 0, 0, 0, 0}, {0x80, 0x80, 0x80, 0x80}},
    // Code 7 in the low half, code 15 in the high half.
    {"earlier sample in the low half", {100, -100}, {0xF7}},
};

TEST(EncodeBlock, PacksTwoCodesPerByteEarlierLow) {
  for (const BlockCase& c : kBlockCases) {
    SCOPED_TRACE(c.name);
    AdpcmEncoderState state{};
    encoder_reset(state);
    std::vector<uint8_t> out(c.bytes.size() + 1, 0xAA);
    encode_block(out.data(), c.samples.data(), static_cast<int32_t>(c.samples.size()), state);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), c.bytes);
    EXPECT_EQ(out.back(), 0xAA) << "wrote past count / 2 bytes";
    EXPECT_EQ(state.phase, 0);
  }
}

// A fixture holding a stream and its bytes encoded in one block, to compare
// against the same stream encoded in pieces.
class EncodeBlockSplit : public ::testing::Test {
 protected:
  static constexpr uint8_t kUntouched = 0xAA;

  void SetUp() override {
    uint32_t noise = 7u;
    for (int i = 0; i < 301; ++i) {
      noise = noise * 1103515245u + 12345u;
      const double tone = 1800.0 * std::sin(0.05 * i);
      const long jitter = static_cast<long>((noise >> 16) % 401) - 200;
      stream_.push_back(static_cast<int16_t>(std::lrint(tone) + jitter));
    }
    AdpcmEncoderState state{};
    encoder_reset(state);
    whole_.assign(stream_.size() / 2, 0);
    encode_block(whole_.data(), stream_.data(), static_cast<int32_t>(stream_.size()), state);
    whole_state_ = state;
  }

  // Encodes the stream in blocks of the given sizes (cycled) and returns the
  // bytes; the final state goes to `state`.
  std::vector<uint8_t> encode_in_blocks(const std::vector<int32_t>& sizes,
                                        AdpcmEncoderState& state) {
    encoder_reset(state);
    std::vector<uint8_t> out(stream_.size() / 2 + 1, kUntouched);
    uint8_t* write = out.data();
    size_t start = 0;
    for (size_t k = 0; start < stream_.size(); ++k) {
      const size_t size = std::min<size_t>(sizes[k % sizes.size()], stream_.size() - start);
      const bool waiting = state.phase != 0;
      encode_block(write, stream_.data() + start, static_cast<int32_t>(size), state);
      write += (size + (waiting ? 1 : 0)) / 2;
      start += size;
    }
    EXPECT_EQ(out.back(), kUntouched) << "wrote more bytes than the stream holds";
    out.pop_back();
    return out;
  }

  std::vector<int16_t> stream_;
  std::vector<uint8_t> whole_;
  AdpcmEncoderState whole_state_{};
};

TEST_F(EncodeBlockSplit, OneSampleThenThreeCarryTheWaitingCode) {
  AdpcmEncoderState state{};
  encoder_reset(state);
  uint8_t out[3] = {kUntouched, kUntouched, kUntouched};

  encode_block(out, stream_.data(), 1, state);
  EXPECT_EQ(out[0], kUntouched) << "a single code completes no byte";
  EXPECT_EQ(state.phase, 0xFF);
  EXPECT_EQ(state.pending, whole_[0] & 0x0F);

  encode_block(out, stream_.data() + 1, 3, state);
  EXPECT_EQ(out[0], whole_[0]) << "the waiting code is the first byte's low half";
  EXPECT_EQ(out[1], whole_[1]);
  EXPECT_EQ(out[2], kUntouched);
  EXPECT_EQ(state.phase, 0);
}

TEST_F(EncodeBlockSplit, AnySplitGivesTheBytesOfOneBlock) {
  const std::vector<std::vector<int32_t>> splits = {
      {2}, {128}, {1}, {3}, {1, 3}, {5, 2, 7}, {127, 1}, {64, 63, 2}};
  for (const std::vector<int32_t>& sizes : splits) {
    SCOPED_TRACE("first block size " + std::to_string(sizes[0]));
    AdpcmEncoderState state{};
    EXPECT_EQ(encode_in_blocks(sizes, state), whole_);
    EXPECT_EQ(state.predicted, whole_state_.predicted);
    EXPECT_EQ(state.step_index, whole_state_.step_index);
    EXPECT_EQ(state.phase, whole_state_.phase);
  }
}

TEST(EncodeBlock, CountOfZeroOrLessChangesNothing) {
  for (int32_t count : {0, -1, -128}) {
    AdpcmEncoderState state{};
    state.phase = 0xFF;
    state.pending = 5;
    state.step_index = 7;
    state.predicted = -300;
    uint8_t out = 0xAA;
    const int16_t sample = 1000;
    encode_block(&out, &sample, count, state);
    EXPECT_EQ(out, 0xAA);
    EXPECT_EQ(state.phase, 0xFF);
    EXPECT_EQ(state.pending, 5);
    EXPECT_EQ(state.step_index, 7);
    EXPECT_EQ(state.predicted, -300);
  }
}

// ---------------------------------------------------------------------------
// Decoder

std::vector<int16_t> decode_from_reset(const std::vector<uint8_t>& bytes) {
  AdpcmDecoderState state{};
  decoder_reset(state);
  std::vector<int16_t> samples(2 * bytes.size());
  decode_bytes(bytes.data(), static_cast<int32_t>(bytes.size()), samples.data(), state);
  return samples;
}

struct DecodeCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::vector<int16_t> samples;
};

const DecodeCase kDecodeCases[] = {
    // Accumulator 2 gives 14 (14.2 truncated); code 8 brings it back to 0.
    {"low half first", {0x80}, {14, 0}},
    // Accumulators 30, 93, 229, 522, 1153, then 2510 clamped to 2047.
    {"clamped at 2047", {0x77, 0x77, 0x77}, {213, 661, 1628, 3712, 8199, 14556}},
};

TEST(DecodeBytes, DecodesFromTheResetState) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_from_reset(c.bytes), c.samples);
  }
}

TEST(DecodeBytes, NegativeOutputsTruncateTowardZero) {
  const struct {
    int32_t accumulator;
    int16_t sample;
  } cases[] = {{-1, -7}, {-9, -64}, {-2048, -14563}, {2047, 14556}, {1, 7}, {0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(accumulator_to_sample(c.accumulator), c.sample) << "accumulator " << c.accumulator;
  }
  // Through the decoder: accumulator 1, code 8 at step 16 subtracts 2.
  AdpcmDecoderState state{};
  state.predicted = 1;
  const uint8_t byte = 0x08;
  int16_t out[2];
  decode_bytes(&byte, 1, out, state);
  EXPECT_EQ(out[0], -7);
}

TEST(DecodeBytes, ScalingMatchesTheDoublePrecisionFormulaEverywhere) {
  // (a * (1/288)) * 2048, truncated, for every accumulator value.
  for (int32_t a = kAccumulatorMin; a <= kAccumulatorMax; ++a) {
    const double scaled = (static_cast<double>(a) * (1.0 / 288.0)) * 2048.0;
    ASSERT_EQ(accumulator_to_sample(a), static_cast<int16_t>(std::trunc(scaled))) << a;
  }
}

TEST(DecodeBytes, LongRunsSaturateAccumulatorAndIndex) {
  const struct {
    uint8_t byte;
    int32_t accumulator;
    int16_t sample;
  } runs[] = {{0xFF, kAccumulatorMin, -14563}, {0x77, kAccumulatorMax, 14556}};
  for (const auto& run : runs) {
    AdpcmDecoderState state{};
    decoder_reset(state);
    const std::vector<uint8_t> bytes(100, run.byte);
    std::vector<int16_t> samples(200);
    decode_bytes(bytes.data(), 100, samples.data(), state);
    EXPECT_EQ(state.predicted, run.accumulator);
    EXPECT_EQ(state.step_index, kMaxStepIndex);
    EXPECT_EQ(samples.back(), run.sample);
  }
}

TEST(DecodeBytes, CountOfZeroOrLessWritesNothing) {
  for (int32_t count : {0, -1}) {
    AdpcmDecoderState state{};
    state.step_index = 3;
    state.predicted = 100;
    const uint8_t byte = 0x77;
    int16_t out[2] = {-1, -1};
    decode_bytes(&byte, count, out, state);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(state.step_index, 3);
    EXPECT_EQ(state.predicted, 100);
  }
}

TEST(DecodeBytes, SplitCallsGiveTheSamplesOfOneCall) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 97; ++i) bytes.push_back(static_cast<uint8_t>(i * 37 + 11));
  const std::vector<int16_t> whole = decode_from_reset(bytes);

  AdpcmDecoderState state{};
  decoder_reset(state);
  std::vector<int16_t> pieces(whole.size());
  int32_t done = 0;
  for (int32_t size : {1, 5, 40, 51}) {
    decode_bytes(bytes.data() + done, size, pieces.data() + 2 * done, state);
    done += size;
  }
  ASSERT_EQ(done, 97);
  EXPECT_EQ(pieces, whole);
}

// ---------------------------------------------------------------------------
// Round trip

// Signals whose encoder predicted values stay inside the chip's range, so
// that the decoder's clamping never acts.
struct RoundTripCase {
  const char* name;
  double amplitude;
  double frequency;  // radians per sample
  int noise;         // peak of added noise
  bool square;
};

const RoundTripCase kRoundTripCases[] = {
    {"quiet sine", 300.0, 0.03, 0, false},
    {"loud sine", 1800.0, 0.11, 0, false},
    {"fast sine", 1500.0, 1.3, 0, false},
    {"sine with noise", 1200.0, 0.07, 500, false},
    {"noise alone", 0.0, 0.0, 1700, false},
    {"square wave", 1700.0, 0.02, 0, true},
};

TEST(RoundTrip, DecodedSamplesAreTheEncodersPredictedValuesScaled) {
  for (const RoundTripCase& c : kRoundTripCases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> input;
    uint32_t noise = 99u;
    for (int i = 0; i < 4000; ++i) {
      noise = noise * 1664525u + 1013904223u;
      double v = c.amplitude * std::sin(c.frequency * i);
      if (c.square) v = v < 0 ? -c.amplitude : c.amplitude;
      if (c.noise > 0) v += static_cast<int>((noise >> 8) % (2 * c.noise + 1)) - c.noise;
      input.push_back(static_cast<int16_t>(std::lrint(v)));
    }

    const EncoderTrace trace = trace_from_reset(input);
    for (int p : trace.predicted) {
      ASSERT_GE(p, kAccumulatorMin);
      ASSERT_LE(p, kAccumulatorMax);
    }

    AdpcmEncoderState encoder{};
    encoder_reset(encoder);
    std::vector<uint8_t> bytes(input.size() / 2);
    encode_block(bytes.data(), input.data(), static_cast<int32_t>(input.size()), encoder);

    const std::vector<int16_t> decoded = decode_from_reset(bytes);
    ASSERT_EQ(decoded.size(), trace.predicted.size());
    for (size_t i = 0; i < decoded.size(); ++i) {
      ASSERT_EQ(decoded[i], accumulator_to_sample(trace.predicted[i])) << "sample " << i;
    }
  }
}

}  // namespace
