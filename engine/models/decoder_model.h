// Decoder models: what a player of MSM6258 ADPCM makes of a stream of codes.
//
// Players do not agree. The chip itself adds each code's delta to a 12-bit
// accumulator without loss and saturates it at -2048..2047. One widely used
// emulator saturates its X68000 model at 10 bits, -512..511. Others let the
// accumulator leak: it is multiplied by 245/256 before each delta is added.
// Simple players and extractors keep the running sum with no limit at all and
// scale it by 16 into 16 bits, clipping there. Every model adapts its step
// index exactly as the chip does, from the same tables as the codec
// (codec/adpcm.h), so only the accumulator differs.
//
// Each model has a full scale, the range its accumulator is meant to span
// (model_limits): best mode maps a 0 dBFS source onto it, and its decoded
// samples map it onto 16 bits. The clamp-free model's full scale is the
// chip's 12 bits, though its accumulator may run beyond them.
//
// The best-mode search optimises for one of these models, and the report
// measures a file under each. Everything here is plain data and constexpr
// functions, cheap enough for the search's inner loop.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "codec/adpcm.h"

namespace voxkiln::models {

enum class DecoderModel : uint8_t {
  kChip,     // lossless 12-bit accumulator, saturated at -2048..2047
  kClamp10,  // accumulator saturated at 10 bits, -512..511
  kLeaky,    // accumulator times 245/256 before each delta, 12-bit saturation
  kUnclamped,  // the chip's deltas with no limit, clipped only at 16 bits on output
};

inline constexpr std::array<DecoderModel, 4> kAllModels = {
    DecoderModel::kChip, DecoderModel::kClamp10, DecoderModel::kLeaky, DecoderModel::kUnclamped};

// "chip", "clamp10", "leaky", "unclamped": the names of the command line and
// the reports.
std::string_view model_name(DecoderModel model);
// What a model does, in a few words for a help text ("a 10-bit clamp").
std::string_view model_summary(DecoderModel model);
// The model of a name as model_name prints it (exact, lower case); nullopt
// for anything else.
std::optional<DecoderModel> parse_model(std::string_view name);

// The accumulator's range under a model, both ends included: its full scale
// (for the clamp-free model, the chip's, which its accumulator may leave).
struct ModelLimits {
  int32_t min;
  int32_t max;
};

constexpr ModelLimits model_limits(DecoderModel model) {
  if (model == DecoderModel::kClamp10) return {-512, 511};
  return {kAccumulatorMin, kAccumulatorMax};
}

// A model's full scale in accumulator units, as a magnitude: 2048 for the
// 12-bit models, 512 for clamp10. Sample 1.0 (16-bit full scale) maps to it.
constexpr double full_scale(DecoderModel model) { return -static_cast<double>(model_limits(model).min); }

// Whether the model saturates its accumulator at model_limits.
constexpr bool has_clamp(DecoderModel model) { return model != DecoderModel::kUnclamped; }

// The clamp-free accumulator is held to +-2^30 only so that no stream, however
// long or hostile, overflows 32 bits; no real player's sum gets near.
inline constexpr ModelLimits kUnclampedGuard = {-(int32_t{1} << 30), int32_t{1} << 30};

// The left shift that takes a model's full scale to 16 bits: 4 for the 12-bit
// models (the chip's 12 bits as the top 12 of 16), 6 for clamp10.
constexpr int full_scale_shift(DecoderModel model) { return model == DecoderModel::kClamp10 ? 6 : 4; }

// The leak of the leaky model: the accumulator is multiplied by
// kLeakNumerator / kLeakDenominator before each delta is added. The product
// is truncated toward zero, so the leak is symmetric: +1 and -1 both decay
// to 0 in one sample and a silent stream settles at exactly 0 (a floor would
// hold negative values at -1 for ever; rounding to nearest would hold every
// value up to 11 in magnitude).
inline constexpr int32_t kLeakNumerator = 245;
inline constexpr int32_t kLeakDenominator = 256;

constexpr int32_t leak(int32_t accumulator) {
  return accumulator * kLeakNumerator / kLeakDenominator;  // '/' truncates toward zero
}


// A decoder's state between codes. A fresh stream starts at accumulator 0,
// step index 0, as the chip does.
struct ModelState {
  int32_t accumulator = 0;  // within model_limits(model), for a model with a clamp
  uint8_t step_index = 0;   // 0..48
};

constexpr int32_t clamp_to(int32_t value, ModelLimits limits) {
  if (value < limits.min) return limits.min;
  if (value > limits.max) return limits.max;
  return value;
}

// The accumulator after `delta` is applied to `accumulator` under `model`.
constexpr int32_t apply_delta(DecoderModel model, int32_t accumulator, int32_t delta) {
  if (model == DecoderModel::kLeaky) accumulator = leak(accumulator);
  return clamp_to(accumulator + delta, has_clamp(model) ? model_limits(model) : kUnclampedGuard);
}

// The 16-bit sample of an accumulator value under `model`: the value shifted
// so that the model's full scale spans 16 bits, clipped there (only the
// clamp-free model's values can reach beyond).
constexpr int16_t model_sample(DecoderModel model, int32_t accumulator) {
  const int64_t sample = int64_t{accumulator} * (int64_t{1} << full_scale_shift(model));
  return static_cast<int16_t>(sample < -32768 ? -32768 : sample > 32767 ? 32767 : sample);
}

// Decodes one code (0..15; higher bits are ignored) and returns the new
// accumulator. `state.step_index` must be in 0..48, as every reset or step
// leaves it.
constexpr int32_t step(DecoderModel model, ModelState& state, uint8_t code) {
  // The delta and next step index come from the codec's own table.
  const CodeOutcome& outcome = kCodeOutcomes.at[state.step_index][code & 0x0F];
  state.accumulator = apply_delta(model, state.accumulator, outcome.delta);
  state.step_index = static_cast<uint8_t>(outcome.next_step_index);
  return state.accumulator;
}

// Decodes `bytes` (two codes each, the low half first) from `state`, which
// carries over to the next call, and appends 2 * bytes.size() accumulator
// values to `out`.
void decode_to_accumulators(DecoderModel model, std::span<const uint8_t> bytes, ModelState& state,
                            std::vector<int32_t>& out);

// As decode_to_accumulators, but appends 16-bit output samples at the
// model's full level (model_sample): under the chip the accumulator times 16,
// so a full-scale source decodes to full scale. (The compatible decoder,
// codec/adpcm.h, keeps its own scale of 64/9.)
void decode_to_samples(DecoderModel model, std::span<const uint8_t> bytes, ModelState& state,
                       std::vector<int16_t>& out);

// Where a model's clamp acts on a stream: the codes whose sum of accumulator
// and delta lay beyond the model's limits, so that a decoder without that
// clamp goes elsewhere from there on.
struct ClampUse {
  int64_t count = 0;   // codes at which the clamp acted
  int64_t first = -1;  // the first of them (sample index), -1 for none
};

ClampUse find_clamp_use(DecoderModel model, std::span<const uint8_t> bytes);

}  // namespace voxkiln::models
