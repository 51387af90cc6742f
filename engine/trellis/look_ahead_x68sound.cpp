// The look-ahead searches for the sound-emulation library's symmetric 12-bit accumulator.
#include "trellis/look_ahead_tree.h"

namespace voxkiln::trellis {

template std::unique_ptr<Searcher> make_look_ahead_search_for<search_rules(models::DecoderModel::kX68Sound)>(
    const SearchOptions&, const SearchPlan&);

}  // namespace voxkiln::trellis
