// The effort ladder and the checks on the search's options.
#include "trellis/search_options.h"

#include <algorithm>
#include <cmath>

namespace voxkiln::trellis {

SearchPlan plan_for_effort(int effort) {
  // Codes tried per state: the three nearest the target lose next to nothing
  // against five (0.02 dB) or all sixteen, at a fraction of the work.
  constexpr int kCodes = 3;
  switch (effort) {
    case 0:
      return {SearchKind::kGreedy, 1, 1, kCodeCount};
    case 1:
      return {SearchKind::kLookAhead, 2, 1, kCodes};
    case 2:
      return {SearchKind::kLookAhead, 3, 1, kCodes};
    default: {
      // Effort 3..9: widths 16, 32, ..., 1024. From 256 paths on, at most 4
      // per step index where the clamp holds them at the limit: on the loud
      // set with --use-clamp effort 9 gains 2.7 dB at 15625 Hz (a square at
      // 100 Hz: 19.6 to 33.7 dB, where it was 2.2 dB below effort 5) and 1.2
      // dB at 7813 Hz (bench/best/quality.sh); nothing else changes. Fewer
      // paths gain nothing from the cap, and lose on that square.
      const int width = 16 << (std::min(effort, kMaxEffort) - 3);
      return {SearchKind::kTrellis, 1, width, kCodes, width >= 256 ? 4 : 0};
    }
  }
}

SearchPlan plan_of(const SearchOptions& options) {
  // value_or evaluates its argument even when a plan is set, so the effort must be valid then too:
  // a negative one would shift by a negative count.
  return options.plan.value_or(plan_for_effort(options.effort));
}

models::ModelLimits search_range(const SearchOptions& options) {
  const models::ModelLimits range = options.range.value_or(models::model_limits(options.model));
  if (leans_on_clamp(options)) return range;
  const models::ModelLimits model = models::model_limits(options.model);
  return {std::max(range.min, model.min + kStartMargin), std::min(range.max, model.max - kStartMargin)};
}

bool several_models(const SearchOptions& options) {
  return std::any_of(options.models.begin(), options.models.end(),
                     [&](models::DecoderModel m) { return m != options.model; });
}

models::DecoderModel narrowest_model(const models::DecoderModel first, const std::vector<models::DecoderModel>& all) {
  models::DecoderModel narrowest = first;
  for (const models::DecoderModel m : all) {
    if (models::full_scale(m) < models::full_scale(narrowest)) narrowest = m;
  }
  return narrowest;
}

bool leans_on_clamp(const SearchOptions& options) {
  return options.use_clamp && models::saturates(options.model);
}

std::string validate(const SearchOptions& options) {
  if (options.effort < kMinEffort || options.effort > kMaxEffort) {
    return "effort must be " + std::to_string(kMinEffort) + " to " + std::to_string(kMaxEffort);
  }
  if (!(options.shape_strength >= 0 && options.shape_strength <= kMaxShapeStrength)) {
    return "shape strength must be 0 to " + std::to_string(kMaxShapeStrength);
  }
  if (options.plan) {
    const SearchPlan& plan = *options.plan;
    if (plan.codes < 2 || plan.codes > kCodeCount) return "a plan tries 2 to 16 codes per state";
    if (plan.kind == SearchKind::kLookAhead &&
        !((plan.codes == 3 && plan.depth >= 1 && plan.depth <= 5) ||
          (plan.codes == 5 && plan.depth >= 1 && plan.depth <= 3))) {
      return "a look-ahead plan tries 3 codes 1 to 5 deep or 5 codes 1 to 3 deep";
    }
    if (plan.kind == SearchKind::kTrellis && (plan.width < 1 || plan.width > kMaxTrellisWidth)) {
      return "a trellis plan keeps 1 to " + std::to_string(kMaxTrellisWidth) + " paths";
    }
    if (plan.kind == SearchKind::kTrellis && (plan.per_index < 0 || plan.per_index > plan.width)) {
      return "a trellis plan keeps 0 (no cap) to its width of paths per step index";
    }
  }
  if (several_models(options)) {
    for (const models::DecoderModel m : options.models) {
      if (static_cast<size_t>(m) >= models::kAllModels.size()) return "several models must be the players' models";
    }
    if (options.models.empty() || options.models.front() != options.model) {
      return "the first of several models must be the search's model";
    }
    if (options.use_clamp) return "leaning on the clamp takes one decoder model";
    if (options.shape_strength > 0) return "the shaped error takes one decoder model";
  }
  if (options.range) {
    const models::ModelLimits model = models::model_limits(narrowest_model(options.model, options.models));
    const models::ModelLimits range = *options.range;
    if (range.min < model.min || range.max > model.max) {
      return "the accumulator range must lie within the decoder model's";
    }
    if (range.max < kMinRangeHalfWidth || range.min > -kMinRangeHalfWidth) {
      return "the accumulator range must reach at least " + std::to_string(kMinRangeHalfWidth) +
             " either side of 0";
    }
  }
  return {};
}

}  // namespace voxkiln::trellis
