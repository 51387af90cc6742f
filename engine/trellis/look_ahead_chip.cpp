// The look-ahead searches for the chip's 12-bit accumulator.
#include "trellis/look_ahead_tree.h"

namespace voxkiln::trellis {

template std::unique_ptr<Searcher> make_look_ahead_search_for<search_rules(models::DecoderModel::kChip)>(
    const SearchOptions&, const SearchPlan&);

}  // namespace voxkiln::trellis
