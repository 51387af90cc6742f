// A decoder model reduced to the two operations the searches need, with the
// model as a template parameter so that the inner loops carry no switch.
#pragma once

#include <cstdint>

#include "models/decoder_model.h"

namespace voxkiln::trellis {

template <models::DecoderModel M>
struct ModelKernel {
  static constexpr models::ModelLimits kLimits = models::model_limits(M);

  // The accumulator a delta is added to: the leaky model leaks first.
  static constexpr int32_t base(int32_t accumulator) {
    if constexpr (M == models::DecoderModel::kLeaky) return models::leak(accumulator);
    return accumulator;
  }
  // The accumulator after the sum of base and delta, saturated.
  static constexpr int32_t settle(int32_t sum) { return models::clamp_to(sum, kLimits); }
};

// Runs `body.template operator()<M>()` for the runtime model `model`. The
// clamp-free model searches as the chip: within the chip's range, where the
// two decode alike, and never leaning on a clamp (leans_on_clamp).
template <typename Body>
decltype(auto) with_model(models::DecoderModel model, Body&& body) {
  switch (model) {
    case models::DecoderModel::kClamp10:
      return body.template operator()<models::DecoderModel::kClamp10>();
    case models::DecoderModel::kLeaky:
      return body.template operator()<models::DecoderModel::kLeaky>();
    case models::DecoderModel::kChip:
    case models::DecoderModel::kUnclamped:
      break;
  }
  return body.template operator()<models::DecoderModel::kChip>();
}

}  // namespace voxkiln::trellis
