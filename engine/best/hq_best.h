// Best mode with libsoxr's converter between its level stage and its search:
// the pipeline of the command line and libvoxkiln-codec.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "best/best_encoder.h"
#include "best/best_options.h"
#include "best/rate_converter.h"

namespace voxkiln::best {

// libsoxr's converter from options.src_rate to options.dst_rate, with the
// options' pass band. Throws std::invalid_argument (validate's text) for
// options best mode refuses.
std::unique_ptr<RateConverter> hq_converter(const BestOptions& options);

// The whole of `samples` (at options.src_rate) encoded in one call.
std::vector<uint8_t> encode_best(std::span<const float> samples, const BestOptions& options);

}  // namespace voxkiln::best
