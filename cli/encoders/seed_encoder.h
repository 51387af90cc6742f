// Seed mode: the engine's own pipeline (pre-filter, cubic-spline rate
// conversion, greedy encoder), each source on an engine record of its own.
#pragma once

#include <memory>

#include "cli/encoders/encoder.h"

namespace voxkiln::cli {

std::unique_ptr<Encoder> make_seed_encoder(const EncodeSettings& settings);

}  // namespace voxkiln::cli
