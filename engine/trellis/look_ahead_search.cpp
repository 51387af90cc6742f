// The look-ahead search for the options' decoder model.
#include "trellis/look_ahead_tree.h"

namespace voxkiln::trellis {

std::unique_ptr<Searcher> make_look_ahead_search(const SearchOptions& options, const SearchPlan& plan) {
  return with_model(options.model, [&]<SearchRules M>() -> std::unique_ptr<Searcher> {
    return make_look_ahead_search_for<M>(options, plan);
  });
}

}  // namespace voxkiln::trellis
