// Placeholder until the stage filter library lands: every type passes its
// samples through unchanged.
#include "stage.h"

namespace voxkiln {
namespace {
float pass_float(StageFilter&, float x) { return x; }
int32_t pass_int(StageFilter&, int32_t x) { return x; }
}  // namespace

void stage_filter_setup(StageFilter& filter, int32_t, int32_t type, int32_t use_float) {
  filter.type = type;
  filter.process = use_float ? StageProcess{nullptr, pass_float} : StageProcess{pass_int, nullptr};
}
}  // namespace voxkiln
