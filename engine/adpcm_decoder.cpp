// MSM6258 decoder: the chip's clamped 12-bit accumulator, scaled to 16 bits.
#include "adpcm.h"

namespace voxkiln {

namespace {

// The chip's accumulator saturates; it never wraps.
constexpr int32_t clamp_accumulator(int32_t value) {
  if (value > kAccumulatorMax) return kAccumulatorMax;
  if (value < kAccumulatorMin) return kAccumulatorMin;
  return value;
}

// Decodes one code against the running `step_index` and `accumulator` and
// returns its output sample. Kept inline so that decode_bytes holds the state
// in registers.
inline int16_t decode_code(int16_t& step_index, int32_t& accumulator, uint32_t code) {
  // The step in force before this code's index update; each shifted term is
  // truncated on its own, as in the encoder's delta routines.
  const uint32_t step = static_cast<uint16_t>(StepSizeTable[step_index]);
  int32_t magnitude = static_cast<int32_t>(step >> 3);
  if (code & kCodeWholeStep) magnitude += static_cast<int32_t>(step);
  if (code & kCodeHalfStep) magnitude += static_cast<int32_t>(step >> 1);
  if (code & kCodeQuarterStep) magnitude += static_cast<int32_t>(step >> 2);
  step_index = clamp_step_index(int32_t{step_index} + IndexAdjustTable[code]);
  if (code & kCodeSign) magnitude = -magnitude;

  accumulator = clamp_accumulator(accumulator + magnitude);
  return accumulator_to_sample(accumulator);
}

}  // namespace

void decoder_reset(AdpcmDecoderState& state) {
  state.step_index = 0;
  state.predicted = 0;
}

void decode_bytes(const uint8_t* src, int32_t count, int16_t* dst, AdpcmDecoderState& state) {
  if (count <= 0) return;
  // Local copies: `dst` points at int16 values and could alias the state's
  // step index, which would force it through memory on every code.
  int16_t step_index = state.step_index;
  int32_t accumulator = state.predicted;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t byte = src[i];
    dst[2 * i] = decode_code(step_index, accumulator, byte & 0x0Fu);
    dst[2 * i + 1] = decode_code(step_index, accumulator, byte >> 4);
  }
  state.step_index = step_index;
  state.predicted = accumulator;
}

}  // namespace voxkiln
