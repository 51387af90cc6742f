// What the search encoder is asked to do: how hard to search, for which
// decoder, with which error measure and within which accumulator range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/decoder_model.h"

namespace voxkiln::trellis {

inline constexpr int kMinEffort = 0;
inline constexpr int kMaxEffort = 9;
// The default: a trellis of 64 paths, the cheapest effort that gains 2 dB of
// whole-band SNR over the greedy encoder at 15625 Hz on the quality corpus
// (bench/best/quality.sh: 2.06 dB); effort 4 gains about 1.95 dB at twice
// the speed, effort 6 about 2.13 dB at half of it.
inline constexpr int kDefaultEffort = 5;

// The shaped error's strength, 0 (off) to 1. The search then weighs the error
// through a low-pass at 0.48 of half the rate plus lambda = 10^-strength of
// the plain error: at most 1 the plain share stays at or above 0.1, well clear
// of the range (about 0.03 and below) where the search lets the error outside
// the band grow without bound.
inline constexpr double kMaxShapeStrength = 1.0;
inline constexpr double kDefaultShapeStrength = 0.5;

// How an effort level searches. Effort 0 is the greedy choice against the
// model; then a look-ahead over the next codes; then a trellis over
// (accumulator, step index) states keeping about `width` paths.
enum class SearchKind : uint8_t { kGreedy, kLookAhead, kTrellis };

struct SearchPlan {
  SearchKind kind;
  int depth;  // look-ahead: codes searched per decision (codes 3: 1..5; codes 5: 1..3)
  int width;  // trellis: paths kept, 1..kMaxTrellisWidth
  int codes;  // codes tried from each state, nearest the target first: 2..16
  // Trellis: where every path tries all sixteen codes (at the limit, leaning
  // on the clamp), the paths kept per step index at most; 0 for no cap.
  int per_index = 0;
};

inline constexpr int kMaxTrellisWidth = 3000;

// How a search for several decoders at once weighs their errors: the sum of
// their squared errors, or the worst model's.
enum class Fit : uint8_t { kSum, kWorst };

struct SearchOptions {
  int effort = kDefaultEffort;                  // kMinEffort..kMaxEffort
  models::DecoderModel model = models::DecoderModel::kChip;
  // Several decoders to encode for at once, `model` the first of them; empty
  // (or `model` alone) for one. The search then follows each decoder's
  // accumulator along each path, minimises the sum of their squared errors
  // (or the worst: `fit`), and keeps every one kStartMargin inside its own
  // limits and inside `range`: no listed decoder's clamp acts. Plain error
  // only, and no use_clamp.
  std::vector<models::DecoderModel> models;
  Fit fit = Fit::kSum;
  double shape_strength = 0.0;                  // 0 (plain squared error) .. kMaxShapeStrength
  // The accumulator values the search may use, both ends included: the
  // model's whole range unless the caller narrows it (headroom). A narrowed
  // range must lie within the model's and keep at least kMinRangeHalfWidth
  // either side of 0, so that a code toward 0 stays inside from anywhere.
  std::optional<models::ModelLimits> range;
  // false: no clamp ever acts. Every code keeps the sum of accumulator and
  // delta inside the range, and at least kStartMargin inside the model's
  // limits, so the file decodes to the same samples on the model's clamp, on
  // any wider one and with no clamp at all, and to the same shape from
  // either start players use (0 or -2: models::kStarts). true: the search
  // may let the model's clamp hold the accumulator at its limit, which only
  // decoders that clamp as the model does play right. (The clamp-free model
  // has no clamp to lean on: for it the search never does.)
  bool use_clamp = false;
  // Replaces the effort's plan: for benchmarks and studies of the search.
  std::optional<SearchPlan> plan;
};

// How far inside the model's limits the search keeps the accumulator when no
// clamp may act: a decoder that starts at -2 where the search starts at 0
// then follows the same path 2 lower, with no clamp acting either.
inline constexpr int32_t kStartMargin = models::kStartMargin;

// The smallest delta the chip can make at the largest step is 1552 >> 3 = 194:
// a range reaching 195 either side of 0 always has a code that stays inside.
inline constexpr int32_t kMinRangeHalfWidth = 195;

// Whether `options` ask for more than one decoder at once.
bool several_models(const SearchOptions& options);

// The listed decoder with the narrowest accumulator range (the first of
// equals): its full scale is the file's.
models::DecoderModel narrowest_model(const models::DecoderModel first, const std::vector<models::DecoderModel>& all);

SearchPlan plan_for_effort(int effort);
// options.plan if set, else the effort's.
SearchPlan plan_of(const SearchOptions& options);

// The accumulator range the search uses under `options`: the range asked for
// (the model's by default), kStartMargin inside the model's limits unless it
// leans on the clamp.
models::ModelLimits search_range(const SearchOptions& options);
// Whether the search may lean on the model's clamp under `options`.
bool leans_on_clamp(const SearchOptions& options);

// An empty string when `options` are valid, else what is wrong with them.
std::string validate(const SearchOptions& options);

}  // namespace voxkiln::trellis
