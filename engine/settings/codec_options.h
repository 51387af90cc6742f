// libvoxkiln-codec's public options (voxkiln_codec.h, a published C layout)
// and best mode's own record of the same settings, converted in one place:
// the library reads its callers' options with best_options(), its defaults
// and voxkiln (which encodes through the library, reaching it through its
// header alone) write them with put_best_options().
#pragma once

#include <algorithm>
#include <cstdint>

#include "best/best_options.h"
#include "voxkiln_codec.h"

namespace voxkiln::settings {

inline constexpr int32_t kModelSetFlag = VOXKILN_MODEL_SET(0);
inline constexpr int32_t kModelBits = (1 << models::kAllModels.size()) - 1;

// Whether `model` is a set of models as the library takes it (two or more,
// the fit flag allowed).
inline bool is_model_set(int32_t model) {
  const int32_t bits = model & kModelBits;
  return (model & ~(kModelBits | VOXKILN_FIT_WORST)) == kModelSetFlag && (bits & (bits - 1)) != 0;
}

// The models and fit of a set, in the table's order (the search's bytes do
// not depend on the order of a list).
inline void read_model_set(int32_t model, best::BestSettings& best) {
  best.models.clear();
  for (const models::DecoderModel m : models::kAllModels) {
    if (model & (1 << static_cast<int>(m))) best.models.push_back(m);
  }
  best.model = best.models.front();
  best.fit = (model & VOXKILN_FIT_WORST) ? trellis::Fit::kWorst : trellis::Fit::kSum;
}

// Best mode's options for `options` (model and rates already checked).
inline best::BestOptions best_options(const voxkiln_encoder_options& options) {
  best::BestOptions best;
  best.src_rate = options.src_rate;
  best.dst_rate = options.dst_rate;
  best.effort = options.effort;
  if (is_model_set(options.model)) {
    read_model_set(options.model, best);
  } else {
    best.model = static_cast<models::DecoderModel>(options.model);
  }
  best.shape_strength = options.shape_strength;
  best.gain = options.gain;
  best.headroom_db = options.headroom_db;
  best.dc_filter = options.dc_filter != 0;
  best.bandwidth = options.bandwidth;
  best.use_clamp = options.use_clamp != 0;
  return best;
}

// Every field of `options` but its size and mode from `best` (whole rates).
inline void put_best_options(const best::BestOptions& best, voxkiln_encoder_options& options) {
  options.src_rate = static_cast<int32_t>(best.src_rate);
  options.dst_rate = static_cast<int32_t>(best.dst_rate);
  options.model = static_cast<int32_t>(best.model);
  if (std::any_of(best.models.begin(), best.models.end(), [&](models::DecoderModel m) { return m != best.model; })) {
    options.model = kModelSetFlag | (best.fit == trellis::Fit::kWorst ? VOXKILN_FIT_WORST : 0);
    for (const models::DecoderModel m : best.models) options.model |= 1 << static_cast<int>(m);
  }
  options.effort = best.effort;
  options.gain = best.gain;
  options.headroom_db = best.headroom_db;
  options.bandwidth = best.bandwidth;
  options.shape_strength = best.shape_strength;
  options.dc_filter = best.dc_filter ? 1 : 0;
  options.use_clamp = best.use_clamp ? 1 : 0;
}

}  // namespace voxkiln::settings
