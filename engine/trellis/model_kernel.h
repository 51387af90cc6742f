// A decoder model reduced to what the searches need of it, as a template
// parameter so that the inner loops carry no switch: its delta rule, its
// step-index rule, and how its accumulator takes a delta (the leak, the
// saturation range). Models whose rules agree share one instantiation.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "models/decoder_model.h"

namespace voxkiln::trellis {

struct SearchRules {
  models::DeltaRule delta;
  models::AccumulatorRule accumulator;  // kSaturate or kLeak
  models::ModelLimits limits;
  std::array<int8_t, 8> index_change;
  constexpr bool operator==(const SearchRules&) const = default;
};

// The rules the searches follow for `model`. The clamp-free model searches
// as a saturating one at its full scale: within that range, where the two
// decode alike, and never leaning on a clamp (leans_on_clamp). A wrapping
// accumulator likewise: the search keeps every sum inside, where it never
// wraps.
constexpr SearchRules search_rules(models::DecoderModel model) {
  const models::ModelRow& r = models::row(model);
  const models::AccumulatorRule accumulator =
      r.accumulator == models::AccumulatorRule::kNone || r.accumulator == models::AccumulatorRule::kWrap
          ? models::AccumulatorRule::kSaturate
          : r.accumulator;
  return {r.delta, accumulator, r.limits, r.index_change};
}

template <SearchRules R>
struct ModelKernel {
  static constexpr models::ModelLimits kLimits = R.limits;
  static constexpr CodeOutcomeTable kOutcomes = models::make_outcomes(R.delta, R.index_change);
  static constexpr bool kChipIndexChange = R.index_change == models::kChipIndexChange;

  // The accumulator a delta is added to: the leaky model leaks first.
  static constexpr int32_t base(int32_t accumulator) {
    if constexpr (R.accumulator == models::AccumulatorRule::kLeak) return models::leak(accumulator);
    return accumulator;
  }
  // The accumulator after the sum of base and delta, saturated.
  static constexpr int32_t settle(int32_t sum) { return models::clamp_to(sum, kLimits); }

  // The delta of magnitude `magnitude` (0..7) at step size `step`, positive;
  // written without branches so that the compiler runs it on vectors.
  static constexpr int32_t magnitude_delta(int32_t step, int32_t magnitude) {
    if constexpr (R.delta == models::DeltaRule::kOnce) {
      return ((2 * magnitude + 1) * step) >> 3;
    } else {
      int32_t delta = step >> 3;
      delta += step & -((magnitude >> 2) & 1);
      delta += (step >> 1) & -((magnitude >> 1) & 1);
      delta += (step >> 2) & -(magnitude & 1);
      return delta;
    }
  }

  // The change of the step index after a code of magnitude `magnitude`.
  static constexpr int32_t index_change(int32_t magnitude) {
    if constexpr (kChipIndexChange) {
      return (magnitude & 4) ? 2 * magnitude - 6 : -1;  // -1 for 0..3, then 2, 4, 6, 8
    } else {
      return R.index_change[magnitude];
    }
  }
};

namespace detail {
template <size_t I, typename Body>
decltype(auto) with_model_from(models::DecoderModel model, Body&& body) {
  if constexpr (I + 1 < models::kModelCount) {
    if (static_cast<size_t>(model) != I) return with_model_from<I + 1>(model, std::forward<Body>(body));
  }
  return body.template operator()<search_rules(static_cast<models::DecoderModel>(I))>();
}
}  // namespace detail

// Runs `body.template operator()<R>()` with R the search rules of the
// runtime model `model` (an unknown value as the table's last row).
template <typename Body>
decltype(auto) with_model(models::DecoderModel model, Body&& body) {
  return detail::with_model_from<0>(model, std::forward<Body>(body));
}

}  // namespace voxkiln::trellis
