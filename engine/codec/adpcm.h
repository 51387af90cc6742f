// MSM6258 ADPCM codec: the 4-bit adaptive differential format that the OKI
// MSM6258 of the Sharp X68000 plays back.
//
// A code is 4 bits: bit 3 the sign of the difference, bits 2..0 its magnitude
// in steps of a whole, a half and a quarter of the current step size. Two
// codes make a byte, the earlier sample's code in bits 0-3. The step size
// adapts per code through `IndexAdjustTable`; encoder and decoder adapt by the
// same rule from the same codes, so their step indices never differ.
//
// The encoder works in 16-bit two's-complement arithmetic throughout and does
// not clamp its predicted value; the decoder models the chip's 12-bit
// accumulator, which is clamped to -2048..2047.
//
// The state records are plain data: they may live in static storage and be
// copied freely. Nothing here allocates or keeps state of its own.
#pragma once

#include <cstdint>
#include <span>

namespace voxkiln {

inline constexpr int kStepSizeCount = 49;
inline constexpr int16_t kMaxStepIndex = 48;
inline constexpr int kCodeCount = 16;

// The chip's accumulator range.
inline constexpr int32_t kAccumulatorMin = -2048;
inline constexpr int32_t kAccumulatorMax = 2047;

// Code bits.
inline constexpr uint8_t kCodeSign = 8;
inline constexpr uint8_t kCodeWholeStep = 4;
inline constexpr uint8_t kCodeHalfStep = 2;
inline constexpr uint8_t kCodeQuarterStep = 1;

// The 49 step sizes of OKI ADPCM, indexed by the step index 0..48.
inline constexpr int16_t StepSizeTable[kStepSizeCount] = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,   50,   55,   60,   66,   73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209, 230,  253,  279,  307,  337,  371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};

// Step-index change after each code, indexed by the whole 4-bit code: the
// sign bit does not change the adjustment.
inline constexpr int16_t IndexAdjustTable[kCodeCount] = {-1, -1, -1, -1, 2, 4, 6, 8,
                                                         -1, -1, -1, -1, 2, 4, 6, 8};

// Two's-complement wrap of an integer to 16 bits, the width of every
// quantity in the encoder: 32768 becomes -32768, -32769 becomes 32767.
constexpr int16_t wrap_to_int16(int32_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}

// The reconstructed difference of `code` for the step `step` (the step in
// force before the code's index update, read as unsigned 16-bit). Each term
// is a logical right shift of the step, truncated on its own, so that for
// step 23 code 7 gives 23 + 11 + 5 + 2 = 41, not 23 * 15 / 8. The sign bit
// negates the sum. The result is a signed 16-bit value; it would wrap only
// for steps above 17475, far beyond the table's largest step. Encoder and
// decoder both take their deltas from here.
constexpr int16_t code_delta(uint32_t code, uint16_t step) {
  int32_t magnitude = step >> 3;
  if (code & kCodeWholeStep) magnitude += step;
  if (code & kCodeHalfStep) magnitude += step >> 1;
  if (code & kCodeQuarterStep) magnitude += step >> 2;
  return wrap_to_int16((code & kCodeSign) ? -magnitude : magnitude);
}

// The sixteen delta routines, indexed by the code: code_delta with the code
// fixed.
using DeltaRoutine = int16_t (*)(uint16_t step);

template <uint8_t Code>
constexpr int16_t delta_routine(uint16_t step) {
  return code_delta(Code, step);
}

inline constexpr DeltaRoutine delta_routines[kCodeCount] = {
    delta_routine<0>,  delta_routine<1>,  delta_routine<2>,  delta_routine<3>,
    delta_routine<4>,  delta_routine<5>,  delta_routine<6>,  delta_routine<7>,
    delta_routine<8>,  delta_routine<9>,  delta_routine<10>, delta_routine<11>,
    delta_routine<12>, delta_routine<13>, delta_routine<14>, delta_routine<15>};

// The step index after adding a code's adjustment: held to 0..48.
constexpr int16_t clamp_step_index(int32_t index) {
  if (index < 0) return 0;
  if (index >= kMaxStepIndex) return kMaxStepIndex;
  return static_cast<int16_t>(index);
}

// What a code does at a given step index: its delta for the step in force
// and the step index after it. One table for every step index and code,
// built at compile time from code_delta, `StepSizeTable` and
// `IndexAdjustTable`, so that encoding and decoding a code is one look-up.
struct CodeOutcome {
  int16_t delta;
  int16_t next_step_index;
};

struct CodeOutcomeTable {
  CodeOutcome at[kStepSizeCount][kCodeCount];
};

constexpr CodeOutcomeTable make_code_outcomes() {
  CodeOutcomeTable table{};
  for (int index = 0; index < kStepSizeCount; ++index) {
    for (int code = 0; code < kCodeCount; ++code) {
      table.at[index][code].delta = code_delta(static_cast<uint32_t>(code), static_cast<uint16_t>(StepSizeTable[index]));
      table.at[index][code].next_step_index = clamp_step_index(index + IndexAdjustTable[code]);
    }
  }
  return table;
}

inline constexpr CodeOutcomeTable kCodeOutcomes = make_code_outcomes();

// ---------------------------------------------------------------------------
// Encoder

// `phase` is 0 when the next code starts a byte and 0xFF while a code waits
// in `pending` for the high half of its byte. `pending` is always written
// before it is read. `step_index` stays in 0..48; `predicted` is the value the
// chip's decoder holds after the last code, in 16-bit wrap-around arithmetic
// (not clamped to the chip's 12-bit range).
struct AdpcmEncoderState {
  uint8_t phase;
  uint8_t pending;
  int16_t step_index;
  int16_t predicted;
};

// Starts a new stream: phase 0, step index 0, predicted value 0. `pending` is
// left as it is.
void encoder_reset(AdpcmEncoderState& state);

// Encodes one sample (any 16-bit value; the chip's range is about
// -2048..2047) and returns its code 0..15. Updates `step_index` and
// `predicted`; leaves `phase` and `pending` to the caller. `state.step_index`
// must be in 0..48 on entry, as every reset or encoded sample leaves it.
uint8_t encode_sample(AdpcmEncoderState& state, int16_t sample);

// Encodes `count` samples read from `samples` and writes a byte at
// `destination` each time a code completes one, `destination` advancing by
// one per byte. A code left waiting by an odd count becomes the low half of
// the first byte of the next call, so a stream encoded in several blocks gives
// the same bytes as one block. With phase 0 on entry and an even count it
// writes exactly count / 2 bytes and leaves phase 0; otherwise it writes
// (count + 1) / 2 bytes if a code was waiting on entry and count / 2 if not.
// A count of 0 or less writes nothing and changes nothing.
void encode_block(uint8_t* destination, const int16_t* samples, int32_t count,
                  AdpcmEncoderState& state);

// ---------------------------------------------------------------------------
// Decoder

// `step_index` stays in 0..48; `predicted` is the chip's accumulator after the
// last code, always in -2048..2047.
struct AdpcmDecoderState {
  int16_t step_index;
  int32_t predicted;
};

// Starts a new stream: step index 0, accumulator 0.
void decoder_reset(AdpcmDecoderState& state);

// The 16-bit output sample of a chip accumulator value in -2048..2047: the
// value scaled by 2048 / 288 = 64 / 9 and truncated toward zero, so -1 gives
// -7 (not -8). Outputs lie in -14563..14556. Only clamped accumulator values
// are meaningful input; others may not fit 16 bits.
constexpr int16_t accumulator_to_sample(int32_t accumulator) {
  return static_cast<int16_t>(accumulator * 64 / 9);  // '/' truncates toward zero
}

// Decodes `count` bytes at `src` into 2 * count samples at `dst`, low half of
// each byte first. The step index and accumulator carry over between calls;
// every call starts with the low half of its first byte. `dst` must have room
// for 2 * count samples. A count of 0 or less decodes nothing. Every byte
// value is valid.
void decode_bytes(const uint8_t* src, int32_t count, int16_t* dst, AdpcmDecoderState& state);

// The order of a byte's two codes in a file. The chip takes the low nibble
// first, and so do the X68000's drivers and players; some tools (sox's
// "vox" reader among them) read the high nibble first.
enum class NibbleOrder { kLowFirst, kHighFirst };

// Turns bytes in the chip's order into `order`, or back: the same swap of
// each byte's nibbles both ways.
inline void convert_nibble_order(std::span<uint8_t> bytes, NibbleOrder order) {
  if (order != NibbleOrder::kHighFirst) return;
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>((byte << 4) | (byte >> 4));
}

}  // namespace voxkiln
