// MSM6258 decoder: the chip's clamped 12-bit accumulator, scaled to 16 bits.
#include "codec/adpcm.h"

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
  const CodeOutcome& outcome = kCodeOutcomes.at[step_index][code];
  step_index = outcome.next_step_index;
  accumulator = clamp_accumulator(accumulator + outcome.delta);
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
