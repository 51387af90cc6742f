// One channel from interleaved frames, as every reader of sound files takes
// it: a chosen channel as it is, or the mean of all channels.
#pragma once

#include <cstdint>

namespace voxkiln::level {

// `frames` interleaved frames of `channels` samples each to one sample per
// frame at `out`: channel `channel` (from 1), or with 0 the mean of all of
// them, summed in double in channel order and stored once as float (the same
// value on every run, and exact for 16-bit sources of up to 2^37 channels).
void down_mix(const float* in, int64_t frames, int64_t channels, int32_t channel, float* out);

}  // namespace voxkiln::level
