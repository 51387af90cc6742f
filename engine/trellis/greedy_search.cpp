// Effort 0: each code chosen alone, the one whose decoded accumulator lies
// nearest its target under the model, among the codes that keep the
// accumulator inside the search's range (with the clamp allowed, after
// saturation; else before, so that no clamp acts).
#include <limits>

#include "trellis/error_measure.h"
#include "trellis/model_kernel.h"
#include "trellis/searcher.h"

namespace voxkiln::trellis {

namespace {

// The order in which equal errors are decided: the smaller magnitude first
// (it lets the step shrink), then the positive sign.
constexpr uint8_t kGreedyOrder[kCodeCount] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};

template <SearchRules M, typename Measure>
class GreedySearch final : public Searcher {
  using Kernel = ModelKernel<M>;

 public:
  GreedySearch(Measure measure, models::ModelLimits range, bool use_clamp)
      : measure_(measure), range_(range), use_clamp_(use_clamp) {}

  void push(std::span<const float> targets, CodeSink& sink) override {
    for (float target : targets) {
      const int32_t base = Kernel::base(accumulator_);
      float best_cost = std::numeric_limits<float>::infinity();
      uint8_t best_code = 0;
      int32_t best_accumulator = accumulator_;
      for (uint8_t code : kGreedyOrder) {
        const int32_t sum = base + Kernel::kOutcomes.at[step_index_][code].delta;
        const int32_t next = Kernel::settle(sum);
        const int32_t checked = use_clamp_ ? next : sum;
        if (checked < range_.min || checked > range_.max) continue;
        const float cost = measure_.cost(shape_, target - static_cast<float>(next));
        if (cost < best_cost) {
          best_cost = cost;
          best_code = code;
          best_accumulator = next;
        }
      }
      measure_.advance(shape_, target - static_cast<float>(best_accumulator));
      accumulator_ = best_accumulator;
      step_index_ = Kernel::kOutcomes.at[step_index_][best_code].next_step_index;
      sink.put(best_code, best_accumulator);
    }
  }

  void finish(CodeSink&) override {}

 private:
  Measure measure_;
  models::ModelLimits range_;
  bool use_clamp_;
  int32_t accumulator_ = 0;
  int16_t step_index_ = 0;
  ShapeState shape_;
};

}  // namespace

std::unique_ptr<Searcher> make_greedy_search(const SearchOptions& options) {
  const models::ModelLimits range = search_range(options);
  const bool use_clamp = leans_on_clamp(options);
  return with_model(options.model, [&]<SearchRules M>() -> std::unique_ptr<Searcher> {
    if (options.shape_strength > 0) {
      return std::make_unique<GreedySearch<M, ErrorShape>>(ErrorShape(options.shape_strength), range, use_clamp);
    }
    return std::make_unique<GreedySearch<M, PlainError>>(PlainError{}, range, use_clamp);
  });
}

}  // namespace voxkiln::trellis
