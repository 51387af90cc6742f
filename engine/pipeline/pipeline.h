// The engine's operations behind its exports: pre-filter control, rates,
// volume, and the per-sample pipeline that turns 16-bit input into MSM6258
// bytes (low-pass, high-pass, volume, rate conversion, rounding to 16 bits,
// pair-wise encoding). Each works on the record it is given; see voxkiln.h for
// the contract of the matching export.
#pragma once

#include <cstdint>

#include "pipeline/engine_state.h"
#include "settings/rates.h"

namespace voxkiln {

// The converter is set up for rates settings::ratio_allowed() accepts; for
// others (beyond settings::kMaxRateRatio, or of 0 or below) set_freq sets up
// a converter that emits nothing.

// Samples rounded to 16 bits and encoded per block of the drain.
inline constexpr int kDrainBlock = 128;

void engine_set_filter(EngineState& engine, int32_t hp_sections, float hp_cut,
                       int32_t lp_sections, float lp_cut);
void engine_set_vol(EngineState& engine, float factor);
void engine_set_freq(EngineState& engine, int32_t src_rate, int32_t dst_rate);
void engine_init_m6258(EngineState& engine);
// On the code path engine.batch_path (batch_path.h); every path writes the
// same bytes and leaves the stream in the same state.
int32_t engine_cvpcm(EngineState& engine, const int16_t* src, uint8_t* out, int32_t count);
int32_t engine_cvpcm_fin(EngineState& engine, uint8_t* out);
int32_t engine_adpcm2pcm(EngineState& engine, const uint8_t* src, int16_t* dst, int32_t count);

// The pre-filters the compatible program sets for every conversion: no
// high-pass (0 sections at 0.0625), a 4th-order low-pass at 0.48 of half the
// destination rate.
inline constexpr int32_t kStreamHighpassSections = 0;
inline constexpr float kStreamHighpassCut = 0.0625f;
inline constexpr int32_t kStreamLowpassSections = 2;
inline constexpr float kStreamLowpassCut = 0.48f;

// Starts a conversion exactly as the compatible program does, in its order:
// set_freq, set_vol (1.0 = 100 %), set_filter with the settings above,
// initM6258. Any program that calls cvpcm and cvpcmFin after it writes the
// compatible program's bytes.
void engine_start_stream(EngineState& engine, int32_t src_rate, int32_t dst_rate, float volume);

// The volume stage: a single-precision product. The product of two floats is
// exact in double, so rounding it once to float gives the float product.
inline float apply_volume(int32_t sample, float volume) {
  return static_cast<float>(double{static_cast<float>(sample)} * double{volume});
}

// A converted sample as the encoder takes it: rounded to the nearest integer,
// ties to even, saturated to -32768..32767; not-a-number gives 0.
int16_t round_to_int16(float value);

// out[i] = round_to_int16(values[i]) for 0 <= i < count, eight at a time on
// the SIMD paths (kSse2, kAvx2), one at a time on the others.
void round_block_to_int16(const float* values, int16_t* out, int32_t count, BatchPath path);

// Rounds `count` (even) converted samples to 16 bits and encodes them at
// `out` with `encoder`, in blocks of kDrainBlock. The blocks are even, so the
// bytes are those of one block over all samples. Returns the end of the
// bytes written.
uint8_t* encode_converted(AdpcmEncoderState& encoder, const float* samples, int32_t count, uint8_t* out,
                          BatchPath path);

}  // namespace voxkiln
