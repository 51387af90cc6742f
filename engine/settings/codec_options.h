// libvoxkiln-codec's public options (voxkiln_codec.h, a published C layout)
// and best mode's own record of the same settings, converted in one place:
// the library reads its callers' options with best_options(), its defaults
// and voxkiln (which encodes through the library, reaching it through its
// header alone) write them with put_best_options().
#pragma once

#include <cstdint>

#include "best/best_options.h"
#include "voxkiln_codec.h"

namespace voxkiln::settings {

// Best mode's options for `options` (model and rates already checked).
inline best::BestOptions best_options(const voxkiln_encoder_options& options) {
  best::BestOptions best;
  best.src_rate = options.src_rate;
  best.dst_rate = options.dst_rate;
  best.effort = options.effort;
  best.model = static_cast<models::DecoderModel>(options.model);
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
  options.effort = best.effort;
  options.gain = best.gain;
  options.headroom_db = best.headroom_db;
  options.bandwidth = best.bandwidth;
  options.shape_strength = best.shape_strength;
  options.dc_filter = best.dc_filter ? 1 : 0;
  options.use_clamp = best.use_clamp ? 1 : 0;
}

}  // namespace voxkiln::settings
