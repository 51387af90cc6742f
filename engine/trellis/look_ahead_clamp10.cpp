// The look-ahead searches for the 10-bit clamp.
#include "trellis/look_ahead_tree.h"

namespace voxkiln::trellis {

template std::unique_ptr<Searcher> make_look_ahead_search_for<search_rules(models::DecoderModel::kClamp10)>(
    const SearchOptions&, const SearchPlan&);

}  // namespace voxkiln::trellis
