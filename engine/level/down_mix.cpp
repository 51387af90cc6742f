/*
 * Reduces interleaved frames to one sample each in a single pass, keeping no state between calls.
 */
#include "level/down_mix.h"

namespace voxkiln::level {

void down_mix(const float* in, int64_t frames, int64_t channels, int32_t channel, float* out) {
  if (channel > 0 || channels == 1) {
    // Channel numbers start at 1: channel 2 of stereo gives offset 1, so frame 3 reads in[7].
    const int64_t offset = channel > 0 ? channel - 1 : 0;
    for (int64_t frame = 0; frame < frames; ++frame) out[frame] = in[frame * channels + offset];
    return;
  }
  for (int64_t frame = 0; frame < frames; ++frame) {
    const float* samples = in + frame * channels;
    double sum = 0.0;
    for (int64_t c = 0; c < channels; ++c) sum += samples[c];
    // Written after the frame's samples are summed, since out[frame] may overlap them if out
    // equals in.
    out[frame] = static_cast<float>(sum / static_cast<double>(channels));
  }
}

}  // namespace voxkiln::level
