// Decoder models: what a player of MSM6258 ADPCM makes of a stream of codes.
//
// Players do not agree, and each model is one row of plain data (kModelRows)
// saying how a family of them decodes:
//
// - the delta rule: the chip adds four terms of the step, each truncated on
//   its own (step * b2 + step/2 * b1 + step/4 * b0 + step/8), where other
//   decoders compute ((2 * magnitude + 1) * step) >> 3 once;
// - the step-index rule: the change of the step index per magnitude 0..7
//   (every player of this chip: -1, -1, -1, -1, 2, 4, 6, 8), the index held
//   to 0..48;
// - the accumulator rule: saturated at a range, leaking by 245/256 before
//   each delta and then saturated, kept with no limit, or (another chip's)
//   wrapping within its range;
// - the start value of the accumulator (0, or -2 where an emulator starts);
// - the output stage: the shift that takes the model's full scale to 16
//   bits, low bits dropped, and a DC-blocking high-pass after them.
//
// Each model has a full scale, the range its accumulator is meant to span
// (model_limits): best mode maps a 0 dBFS source onto it, and its decoded
// samples map it onto 16 bits. The clamp-free model's full scale is the
// chip's 12 bits, though its accumulator may run beyond them.
//
// The best-mode search optimises for one of these models, the decoders and
// the reports decode under each, all from the one table. Everything here is
// plain data and constexpr functions, cheap enough for the search's inner
// loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "codec/adpcm.h"

namespace voxkiln::models {

// The rows of kModelRows, in order. The numbers are the codec library's
// public ones (voxkiln_codec.h).
enum class DecoderModel : uint8_t {
  kChip,       // lossless 12-bit accumulator, saturated at -2048..2047
  kClamp10,    // accumulator saturated at 10 bits, -512..511
  kLeaky,      // accumulator times 245/256 before each delta, 12-bit saturation
  kUnclamped,  // the chip's deltas with no limit, clipped only at 16 bits on output
  kMdx,        // deltas computed once, saturated at 11 bits, -1024..1023
  kX68Sound,   // the chip's deltas saturated at +-2047, low bits dropped, DC blocker
  // The decoders of the family's other chips (chips/chip.h), after the
  // MSM6258's players (kAllModels):
  kAdpcmA,  // the YM2610's ADPCM-A: deltas computed once, its own index changes, a 12-bit accumulator that wraps
};

// How a code's delta is made from the step.
enum class DeltaRule : uint8_t {
  kFourTerms,  // step * b2 + (step >> 1) * b1 + (step >> 2) * b0 + (step >> 3)
  kOnce,       // ((2 * magnitude + 1) * step) >> 3
};

// What becomes of the accumulator when a delta is added.
enum class AccumulatorRule : uint8_t {
  kSaturate,  // held to the limits
  kLeak,      // times kLeakNumerator / kLeakDenominator first, then held to the limits
  kNone,      // no limit (held to kUnclampedGuard only)
  kWrap,      // kept modulo the range's width: a sum beyond one end comes back from the other
};

// The accumulator's range under a model, both ends included: its full scale
// (for the clamp-free model, the chip's, which its accumulator may leave).
struct ModelLimits {
  int32_t min;
  int32_t max;
  constexpr bool operator==(const ModelLimits&) const = default;
};

// How a decoded accumulator value becomes a 16-bit sample.
struct OutputStage {
  int8_t shift;            // left shift from the model's full scale to 16 bits
  uint8_t dropped_bits;    // low bits of the accumulator cleared first
  bool dc_blocker;         // out = ((in - in_prev) * 512 + 459 * out) >> 9, then shifted
};

struct ModelRow {
  DecoderModel model;
  std::string_view name;     // as the command line takes it and the reports print it
  std::string_view summary;  // a few words for help texts
  std::string_view players;  // the players and decoders that decode this way
  std::string_view column;   // the same in at most 11 characters, for a table's column
  DeltaRule delta;
  std::array<int8_t, 8> index_change;  // per magnitude 0..7
  AccumulatorRule accumulator;
  ModelLimits limits;
  int32_t start;  // the accumulator at the start of a stream
  OutputStage output;
};

inline constexpr std::array<int8_t, 8> kChipIndexChange = {-1, -1, -1, -1, 2, 4, 6, 8};
inline constexpr ModelLimits kChipLimits = {kAccumulatorMin, kAccumulatorMax};
inline constexpr std::array<int8_t, 8> kAdpcmAIndexChange = {-1, -1, -1, -1, 2, 5, 7, 9};

inline constexpr ModelRow kModelRows[] = {
    {DecoderModel::kChip, "chip", "the chip's 12-bit accumulator", "the chip (the X68000 itself)", "X68000",
     DeltaRule::kFourTerms, kChipIndexChange, AccumulatorRule::kSaturate, kChipLimits, 0, {4, 0, false}},
    {DecoderModel::kClamp10, "clamp10", "a 10-bit clamp", "the emulator's X68000 machine", "emulator",
     DeltaRule::kFourTerms, kChipIndexChange, AccumulatorRule::kSaturate, {-512, 511}, -2, {6, 0, false}},
    {DecoderModel::kLeaky, "leaky", "a 245/256 leak", "emulators with a leaking accumulator", "leaky emus",
     DeltaRule::kFourTerms, kChipIndexChange, AccumulatorRule::kLeak, kChipLimits, 0, {4, 0, false}},
    {DecoderModel::kUnclamped, "unclamped", "no limit, as simple players and extractors", "simple extractors (pdx2wav)", "extractors", DeltaRule::kFourTerms,
     kChipIndexChange, AccumulatorRule::kNone, kChipLimits, -2, {4, 0, false}},
    {DecoderModel::kMdx, "mdx", "an 11-bit clamp, deltas computed once", "the MDX players (mdxmini and its kin)", "MDX players",
     DeltaRule::kOnce, kChipIndexChange, AccumulatorRule::kSaturate, {-1024, 1023}, 0, {5, 0, false}},
    {DecoderModel::kX68Sound, "x68sound", "a +-2047 clamp, 2 low bits dropped, a DC blocker",
     "the sound-emulation library of the Windows and portable MDX players", "Win players", DeltaRule::kFourTerms,
     kChipIndexChange, AccumulatorRule::kSaturate, {-2047, 2047}, 0, {4, 2, true}},
    {DecoderModel::kAdpcmA, "adpcma", "deltas computed once, a 12-bit accumulator that wraps",
     "the YM2610's ADPCM-A channels (Neo Geo)", "ADPCM-A", DeltaRule::kOnce, kAdpcmAIndexChange,
     AccumulatorRule::kWrap, kChipLimits, 0, {4, 0, false}},
};

inline constexpr size_t kModelCount = std::size(kModelRows);

constexpr const ModelRow& row(DecoderModel model) { return kModelRows[static_cast<size_t>(model)]; }

// The MSM6258's players' models, the rows before the other chips' decoders:
// what --model and the reports offer. (The codec library takes the other
// chips' decoders too.)
inline constexpr size_t kPlayerModelCount = static_cast<size_t>(DecoderModel::kAdpcmA);

constexpr std::array<DecoderModel, kPlayerModelCount> make_player_models() {
  std::array<DecoderModel, kPlayerModelCount> all{};
  for (size_t i = 0; i < kPlayerModelCount; ++i) all[i] = kModelRows[i].model;
  return all;
}

inline constexpr std::array<DecoderModel, kPlayerModelCount> kAllModels = make_player_models();

// The table's rows are in the enumeration's order.
static_assert([] {
  for (size_t i = 0; i < kModelCount; ++i) {
    if (static_cast<size_t>(kModelRows[i].model) != i) return false;
  }
  return true;
}());

// The names of the command line and the reports ("chip", "clamp10", ...):
// the rows' (kModelRows).
std::string_view model_name(DecoderModel model);
// What a model does, in a few words for a help text ("a 10-bit clamp").
std::string_view model_summary(DecoderModel model);
// The model of a name as model_name prints it (exact, lower case); nullopt
// for anything else.
std::optional<DecoderModel> parse_model(std::string_view name);

constexpr ModelLimits model_limits(DecoderModel model) { return row(model).limits; }

// A model's full scale in accumulator units, as a magnitude: 2048 for the
// 12-bit models, 512 for clamp10. Sample 1.0 (16-bit full scale) maps to it.
constexpr double full_scale(DecoderModel model) { return -static_cast<double>(model_limits(model).min); }

// Whether the model saturates its accumulator at model_limits.
// (A wrapping accumulator is held to them too, and a sum beyond them counts
// as the clamp acting: there it wraps.)
constexpr bool has_clamp(DecoderModel model) { return row(model).accumulator != AccumulatorRule::kNone; }

// Whether a sum beyond the limits leaves the accumulator at the nearer one,
// so that a search may lean on it; a wrap never may.
constexpr bool saturates(DecoderModel model) {
  const AccumulatorRule rule = row(model).accumulator;
  return rule == AccumulatorRule::kSaturate || rule == AccumulatorRule::kLeak;
}

// The clamp-free accumulator is held to +-2^30 only so that no stream, however
// long or hostile, overflows 32 bits; no real player's sum gets near.
inline constexpr ModelLimits kUnclampedGuard = {-(int32_t{1} << 30), int32_t{1} << 30};

// The limits a model's accumulator is actually held to.
constexpr ModelLimits held_limits(DecoderModel model) {
  return has_clamp(model) ? model_limits(model) : kUnclampedGuard;
}

// The left shift that takes a model's full scale to 16 bits: 4 for the 12-bit
// models (the chip's 12 bits as the top 12 of 16), 6 for clamp10.
constexpr int full_scale_shift(DecoderModel model) { return row(model).output.shift; }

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

// The accumulator a delta is added to under an accumulator rule.
constexpr int32_t delta_base(AccumulatorRule rule, int32_t accumulator) {
  return rule == AccumulatorRule::kLeak ? leak(accumulator) : accumulator;
}

// The delta of `code` (0..15) at step size `step` under a delta rule.
constexpr int32_t rule_delta(DeltaRule rule, int32_t step, uint8_t code) {
  const int32_t magnitude = code & 7;
  int32_t delta;
  if (rule == DeltaRule::kOnce) {
    delta = ((2 * magnitude + 1) * step) >> 3;
  } else {
    delta = step >> 3;
    if (magnitude & 4) delta += step;
    if (magnitude & 2) delta += step >> 1;
    if (magnitude & 1) delta += step >> 2;
  }
  return (code & 8) ? -delta : delta;
}

// Per step index and code, the delta under `delta` and the next step index
// under `index_change`, so that decoding a code is one look-up.
constexpr CodeOutcomeTable make_outcomes(DeltaRule delta, const std::array<int8_t, 8>& index_change) {
  CodeOutcomeTable table{};
  for (int index = 0; index < kStepSizeCount; ++index) {
    for (int code = 0; code < kCodeCount; ++code) {
      CodeOutcome& o = table.at[index][code];
      o.delta = static_cast<int16_t>(rule_delta(delta, StepSizeTable[index], static_cast<uint8_t>(code)));
      const int next = index + index_change[code & 7];
      o.next_step_index = static_cast<int16_t>(next < 0 ? 0 : next > kMaxStepIndex ? kMaxStepIndex : next);
    }
  }
  return table;
}

struct ModelOutcomes {
  CodeOutcomeTable at[kModelCount];
};

constexpr ModelOutcomes make_model_outcomes() {
  ModelOutcomes outcomes{};
  for (size_t m = 0; m < kModelCount; ++m) outcomes.at[m] = make_outcomes(kModelRows[m].delta, kModelRows[m].index_change);
  return outcomes;
}

inline constexpr ModelOutcomes kModelOutcomes = make_model_outcomes();

constexpr const CodeOutcomeTable& outcomes(DecoderModel model) {
  return kModelOutcomes.at[static_cast<size_t>(model)];
}

// A decoder's state between codes. ModelState{} is where the search starts
// every stream (accumulator 0, step index 0, as the chip); start_state gives
// where a model's players start.
struct ModelState {
  int32_t accumulator = 0;  // within held_limits(model)
  uint8_t step_index = 0;   // 0..48
  int32_t dc_input = 0;     // the output stage's DC blocker: its last input
  int32_t dc_output = 0;    // and its last output
};

constexpr ModelState start_state(DecoderModel model) {
  ModelState state;
  state.accumulator = row(model).start;
  return state;
}

constexpr int32_t clamp_to(int32_t value, ModelLimits limits) {
  if (value < limits.min) return limits.min;
  if (value > limits.max) return limits.max;
  return value;
}

// `value` brought into `limits` modulo their width, as a wrapping
// accumulator keeps it (12 bits: 2048 becomes -2048).
constexpr int32_t wrap_to(int32_t value, ModelLimits limits) {
  const int32_t width = limits.max - limits.min + 1;
  const int32_t offset = (value - limits.min) % width;
  return limits.min + (offset < 0 ? offset + width : offset);
}

// The accumulator after `delta` is applied to `accumulator` under `model`.
constexpr int32_t apply_delta(DecoderModel model, int32_t accumulator, int32_t delta) {
  if (row(model).accumulator == AccumulatorRule::kWrap) return wrap_to(accumulator + delta, model_limits(model));
  return clamp_to(delta_base(row(model).accumulator, accumulator) + delta, held_limits(model));
}

constexpr int16_t clip16(int64_t sample) {
  return static_cast<int16_t>(sample < -32768 ? -32768 : sample > 32767 ? 32767 : sample);
}

// The 16-bit sample of an accumulator value under `model` without the output
// stage's memory: low bits dropped and the value shifted so that the model's
// full scale spans 16 bits, clipped there (only the clamp-free model's
// values can reach beyond). For a model with a DC blocker, decode_to_samples
// and output_sample apply it.
constexpr int16_t model_sample(DecoderModel model, int32_t accumulator) {
  const OutputStage& out = row(model).output;
  const int32_t kept = accumulator & ~((int32_t{1} << out.dropped_bits) - 1);
  return clip16(int64_t{kept} * (int64_t{1} << out.shift));
}

// The 16-bit sample of an accumulator value through the model's whole output
// stage, the DC blocker's state in `state`.
constexpr int16_t output_sample(DecoderModel model, ModelState& state, int32_t accumulator) {
  const OutputStage& out = row(model).output;
  if (!out.dc_blocker) return model_sample(model, accumulator);
  const int32_t in = accumulator & ~((int32_t{1} << out.dropped_bits) - 1);
  // '>>' of a negative value floors (C++20), as the players' arithmetic shift.
  state.dc_output = ((in - state.dc_input) * 512 + 459 * state.dc_output) >> 9;
  state.dc_input = in;
  return clip16(int64_t{state.dc_output} * (int64_t{1} << out.shift));
}

// Decodes one code (0..15; higher bits are ignored) and returns the new
// accumulator. `state.step_index` must be in 0..48, as every reset or step
// leaves it.
constexpr int32_t step(DecoderModel model, ModelState& state, uint8_t code) {
  const CodeOutcome& outcome = outcomes(model).at[state.step_index][code & 0x0F];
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
// model's full level through its output stage (output_sample): under the
// chip the accumulator times 16, so a full-scale source decodes to full
// scale. (The compatible decoder, codec/adpcm.h, keeps its own scale of 64/9.)
void decode_to_samples(DecoderModel model, std::span<const uint8_t> bytes, ModelState& state,
                       std::vector<int16_t>& out);

// Where a model's clamp acts on a stream: the codes whose sum of accumulator
// and delta lay beyond the model's limits, so that a decoder without that
// clamp goes elsewhere from there on.
struct ClampUse {
  int64_t count = 0;   // codes at which the clamp acted
  int64_t first = -1;  // the first of them (sample index), -1 for none
};

// Where the clamp acts on a stream fed in pieces of any size, in order.
class ClampCounter {
 public:
  ClampCounter(DecoderModel model, int32_t start);
  void add(std::span<const uint8_t> bytes);
  const ClampUse& use() const { return use_; }

 private:
  DecoderModel model_;
  ModelState state_;
  int64_t index_ = 0;
  ClampUse use_;
};

// Where the clamp acts on `bytes` decoded from `start` (the model's own
// start unless given).
ClampUse find_clamp_use(DecoderModel model, std::span<const uint8_t> bytes);
ClampUse find_clamp_use(DecoderModel model, std::span<const uint8_t> bytes, int32_t start);

// The two starts players use: 0 (the chip, and most players) and -2 (one
// widely used emulator, and pdx2wav).
inline constexpr int32_t kStarts[] = {0, -2};

// How far inside a model's limits an accumulator kept from the start 0 must
// stay so that a decoder started at -2 follows it 2 lower with no clamp
// acting either (and one started at 0 follows a path made from -2 2 higher).
inline constexpr int32_t kStartMargin = 2;

}  // namespace voxkiln::models
