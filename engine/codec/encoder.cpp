// MSM6258 encoder: chooses each sample's code against the encoder's model of
// the chip's decoder and packs two codes per byte.
//
// Code choice, as specified: take the 16-bit difference d between the sample
// and the predicted value; the sign bit is d < 0; then, with s the step in
// force, h = s >> 1 and q = s >> 2, compare |d| strictly against s (whole
// step), subtract s if taken, compare against h, subtract h if taken, compare
// against q. Every quantity wraps at 16 bits, and negating -32768 leaves it at
// -32768, which fails every comparison.
//
// The sequential compare-and-subtract is the encoder's long dependent chain,
// so it is computed here in a form whose steps do not wait on each other.
//
// Magnitude as a count. The three bits are the number of thresholds
//   q < h < h+q < s < s+q < s+h < s+h+q
// that |d| exceeds (the order is strict for every step size >= 4): the whole
// step is taken exactly when |d| > s, which exceeds the three lower
// thresholds; the half step then when |d| > s + h (else |d| > h); the quarter
// step when |d| exceeds the one threshold left between the two taken so far.
// The seven comparisons are independent.
//
// Sixteen bits in the upper half of a word. A 16-bit quantity v is held as
// the 32-bit word v * 65536, so the encoder's 16-bit wrap-around is the
// machine's own 32-bit wrap-around and no sign extension sits on the chain.
//
// Ones' complement in place of the magnitude. With sign = d >> 31 (all ones
// for a negative d), x = d ^ sign is d * 65536 for d >= 0 and
// (|d| - 1) * 65536 + 0xFFFF for d < 0. Against a threshold stored as
// T * 65536 + 0xFFFE both cases compare as |d| against T:
//   d >= 0:  d * 65536 > T * 65536 + 0xFFFE          <=>  d > T,
//   d < 0:   (|d| - 1) * 65536 + 0xFFFF > T * 65536 + 0xFFFE
//            <=>  |d| - 1 >= T  <=>  |d| > T.
// The one exception is d = -32768, whose x is the largest word of all; its
// code is 8 (sign alone), as the specified comparisons give.
//
// One look-up per sample. The table gives, for a step index and the code just
// chosen, the code's delta and everything the next sample's choice needs at
// the step index that follows: that index's seven thresholds and its row. It
// is built at compile time from kCodeOutcomes and StepSizeTable, so every
// delta and step index is theirs.
#include "codec/adpcm.h"

namespace voxkiln {

namespace {

constexpr int kThresholds = 7;
constexpr uint32_t kThresholdLow = 0xFFFE;

// A 16-bit quantity in the upper half of a word.
constexpr uint32_t upper_half(int32_t value) { return static_cast<uint32_t>(static_cast<uint16_t>(value)) << 16; }

// What the code chosen at one step index leads to, at step_index * 16 +
// code. The delta, which the next difference waits for, has a table of its
// own, reached without scaling the index; the thresholds are wanted a few
// steps later.
struct EncoderTable {
  uint32_t delta[kStepSizeCount * kCodeCount];     // the code's delta, in the upper half
  uint32_t next_row[kStepSizeCount * kCodeCount];  // the next step index * 16
  // The next step index's thresholds, T * 65536 + 0xFFFE, padded to 32
  // bytes.
  uint32_t threshold[kStepSizeCount * kCodeCount][kThresholds + 1];
  uint32_t start[kStepSizeCount][kThresholds];  // each step index's thresholds, for a block's first sample
};

constexpr void fill_thresholds(int32_t step_index, uint32_t* threshold) {
  const int32_t s = static_cast<uint16_t>(StepSizeTable[step_index]);
  const int32_t h = s >> 1;
  const int32_t q = s >> 2;
  const int32_t ascending[kThresholds] = {q, h, h + q, s, s + q, s + h, s + h + q};
  for (int j = 0; j < kThresholds; ++j) threshold[j] = upper_half(ascending[j]) + kThresholdLow;
}

constexpr EncoderTable make_encoder_table() {
  EncoderTable table{};
  for (int index = 0; index < kStepSizeCount; ++index) {
    fill_thresholds(index, table.start[index]);
    for (int code = 0; code < kCodeCount; ++code) {
      const CodeOutcome& outcome = kCodeOutcomes.at[index][code];
      const int row = index * kCodeCount + code;
      fill_thresholds(outcome.next_step_index, table.threshold[row]);
      table.delta[row] = upper_half(outcome.delta);
      table.next_row[row] = static_cast<uint32_t>(outcome.next_step_index * kCodeCount);
    }
  }
  return table;
}

constexpr EncoderTable kEncoderTable = make_encoder_table();

constexpr uint32_t kMostNegativeDifference = 0x80000000u;  // -32768 in the upper half

// The encoder's running values in the form the chain uses. The delta of the
// last code is kept apart from the predicted value: the next difference is
// (sample - predicted) - delta, whose first part does not wait for the
// look-up.
class EncoderChain {
 public:
  explicit EncoderChain(const AdpcmEncoderState& state)
      : threshold_(kEncoderTable.start[state.step_index]),
        row_(static_cast<uint32_t>(state.step_index) * kCodeCount),
        predicted_(upper_half(state.predicted)) {}

  // One sample; returns its code.
  uint32_t encode(int16_t sample) {
    const uint32_t ahead = upper_half(sample) - predicted_;
    predicted_ += delta_;
    const uint32_t difference = ahead - delta_;
    const uint32_t sign = static_cast<uint32_t>(static_cast<int32_t>(difference) >> 31);
    const uint32_t x = difference ^ sign;
    const uint32_t* const t = threshold_;
    // Two short sums rather than one long one. The upper three thresholds
    // are only passed once the lower four are, so the count is the lower
    // count or-ed with the upper one (4 | k = 4 + k for k <= 3), which also
    // keeps the compiler from merging the two sums into one chain.
    uint32_t low = static_cast<uint32_t>(t[0] < x) + static_cast<uint32_t>(t[1] < x);
    low += static_cast<uint32_t>(t[2] < x);
    low += static_cast<uint32_t>(t[3] < x);
    uint32_t high = static_cast<uint32_t>(t[4] < x) + static_cast<uint32_t>(t[5] < x);
    high += static_cast<uint32_t>(t[6] < x);
    uint32_t code = (sign & kCodeSign) | low | high;
    code = difference == kMostNegativeDifference ? kCodeSign : code;

    const uint32_t at = row_ + code;
    delta_ = kEncoderTable.delta[at];
    threshold_ = kEncoderTable.threshold[at];
    row_ = kEncoderTable.next_row[at];
    return code;
  }

  void store(AdpcmEncoderState& state) const {
    state.step_index = static_cast<int16_t>(row_ / kCodeCount);
    // Not clamped: the encoder's model wraps where the chip would saturate.
    state.predicted = static_cast<int16_t>(static_cast<uint16_t>((predicted_ + delta_) >> 16));
  }

 private:
  const uint32_t* threshold_;
  uint32_t row_;
  uint32_t predicted_;  // the predicted value before the last code's delta, upper half
  uint32_t delta_ = 0;  // the last code's delta, upper half
};

}  // namespace

void encoder_reset(AdpcmEncoderState& state) {
  state.phase = 0;
  state.step_index = 0;
  state.predicted = 0;
}

uint8_t encode_sample(AdpcmEncoderState& state, int16_t sample) {
  EncoderChain chain(state);
  const uint32_t code = chain.encode(sample);
  chain.store(state);
  return static_cast<uint8_t>(code);
}

void encode_block(uint8_t* destination, const int16_t* samples, int32_t count,
                  AdpcmEncoderState& state) {
  if (count <= 0) return;
  // A local chain: `destination` is a byte pointer and could alias the state,
  // which would force every field through memory on every sample.
  EncoderChain chain(state);
  int32_t i = 0;

  // A code left waiting by the previous block is the low half of this
  // block's first byte.
  if (state.phase != 0) {
    const uint32_t code = chain.encode(samples[i++]);
    *destination++ = static_cast<uint8_t>((code << 4) | state.pending);
    state.phase = 0;
  }
  for (; i + 1 < count; i += 2) {
    const uint32_t low = chain.encode(samples[i]);
    const uint32_t high = chain.encode(samples[i + 1]);
    *destination++ = static_cast<uint8_t>((high << 4) | low);
  }
  if (i < count) {
    state.pending = static_cast<uint8_t>(chain.encode(samples[i]));
    state.phase = 0xFF;
  }
  chain.store(state);
}

}  // namespace voxkiln
