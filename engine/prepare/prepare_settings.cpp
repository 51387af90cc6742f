/*
 * Turns milliseconds into a sample count; a half rounds away from zero, so 2.5 gives 3.
 */
#include "prepare/prepare_settings.h"

#include <cmath>

namespace voxkiln::prepare {

int64_t samples_of_ms(double ms, int32_t rate) { return std::llround(ms * rate / 1000.0); }

}  // namespace voxkiln::prepare
