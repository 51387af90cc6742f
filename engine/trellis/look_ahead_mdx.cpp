// The look-ahead searches for the MDX players' 11-bit accumulator, its deltas computed once.
#include "trellis/look_ahead_tree.h"

namespace voxkiln::trellis {

template std::unique_ptr<Searcher> make_look_ahead_search_for<search_rules(models::DecoderModel::kMdx)>(
    const SearchOptions&, const SearchPlan&);

}  // namespace voxkiln::trellis
