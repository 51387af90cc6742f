// MSM6258 encoder: chooses each sample's code against the encoder's model of
// the chip's decoder and packs two codes per byte.
#include "codec/adpcm.h"

namespace voxkiln {

namespace {

constexpr int32_t mask_if(bool condition) { return -static_cast<int32_t>(condition); }

// One sample against the running `step_index` and `predicted`; returns its
// code. Kept inline so that encode_block holds the state in registers.
inline uint8_t encode_one(int16_t& step_index, int16_t& predicted, int16_t sample) {
  // The difference is a 16-bit quantity: it wraps, and negating -32768 leaves
  // it at -32768, which then fails every magnitude comparison below.
  int16_t difference = wrap_to_int16(int32_t{sample} - predicted);
  const int32_t negative = mask_if(difference < 0);
  uint32_t code = static_cast<uint32_t>(negative) & kCodeSign;
  difference = wrap_to_int16((int32_t{difference} ^ negative) - negative);

  // Strictly greater-than: a difference equal to the step, or to its half or
  // quarter, leaves that bit clear. The halving is a logical shift of the
  // unsigned step.
  const uint16_t step = static_cast<uint16_t>(StepSizeTable[step_index]);
  const int16_t whole_step = static_cast<int16_t>(step);
  const int16_t half_step = static_cast<int16_t>(step >> 1);
  const int16_t quarter_step = static_cast<int16_t>(step >> 2);

  int32_t taken = mask_if(difference > whole_step);
  code |= static_cast<uint32_t>(taken) & kCodeWholeStep;
  difference = wrap_to_int16(int32_t{difference} - (whole_step & taken));

  taken = mask_if(difference > half_step);
  code |= static_cast<uint32_t>(taken) & kCodeHalfStep;
  difference = wrap_to_int16(int32_t{difference} - (half_step & taken));

  code |= static_cast<uint32_t>(mask_if(difference > quarter_step)) & kCodeQuarterStep;

  const CodeOutcome& outcome = kCodeOutcomes.at[step_index][code];
  step_index = outcome.next_step_index;
  // Not clamped: the encoder's model wraps where the chip would saturate.
  predicted = wrap_to_int16(int32_t{predicted} + outcome.delta);
  return static_cast<uint8_t>(code);
}

}  // namespace

void encoder_reset(AdpcmEncoderState& state) {
  state.phase = 0;
  state.step_index = 0;
  state.predicted = 0;
}

uint8_t encode_sample(AdpcmEncoderState& state, int16_t sample) {
  return encode_one(state.step_index, state.predicted, sample);
}

void encode_block(uint8_t* destination, const int16_t* samples, int32_t count,
                  AdpcmEncoderState& state) {
  if (count <= 0) return;
  // Local copies: `destination` is a byte pointer and could alias the state,
  // which would force every field through memory on every sample.
  int16_t step_index = state.step_index;
  int16_t predicted = state.predicted;
  int32_t i = 0;

  // A code left waiting by the previous block is the low half of this
  // block's first byte.
  if (state.phase != 0) {
    const uint8_t code = encode_one(step_index, predicted, samples[i++]);
    *destination++ = static_cast<uint8_t>((code << 4) | state.pending);
    state.phase = 0;
  }
  for (; i + 1 < count; i += 2) {
    const uint8_t low = encode_one(step_index, predicted, samples[i]);
    const uint8_t high = encode_one(step_index, predicted, samples[i + 1]);
    *destination++ = static_cast<uint8_t>((high << 4) | low);
  }
  if (i < count) {
    state.pending = encode_one(step_index, predicted, samples[i]);
    state.phase = 0xFF;
  }

  state.step_index = step_index;
  state.predicted = predicted;
}

}  // namespace voxkiln
