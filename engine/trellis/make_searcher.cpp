// The search an effort level asks for.
#include "trellis/searcher.h"

namespace voxkiln::trellis {

// Derives the plan once from the options; several models take precedence over the plan's kind, and
// greedy alone gets no plan.
std::unique_ptr<Searcher> make_searcher(const SearchOptions& options) {
  const SearchPlan plan = plan_of(options);
  if (several_models(options)) return make_multi_model_search(options, plan);
  switch (plan.kind) {
    case SearchKind::kGreedy:
      return make_greedy_search(options);
    case SearchKind::kLookAhead:
      return make_look_ahead_search(options, plan);
    case SearchKind::kTrellis:
      break;
  }
  // Placed after the switch so that every path returns a value.
  return make_trellis_search(options, plan);
}

}  // namespace voxkiln::trellis
