/*
 * Brings interleaved samples of any channel count down to one channel, appending so that a caller
 * can pass a file piece by piece.
 */
#include "wasm/sound.h"

namespace voxkiln::web {

void append_down_mix(std::span<const float> interleaved, int32_t channels, std::vector<float>& out) {
  if (channels < 1) return;
  const size_t count = static_cast<size_t>(channels);
  // An incomplete last frame is dropped: 7 values in 2 channels give 3 frames.
  const size_t frames = interleaved.size() / count;
  if (channels == 1) {
    out.insert(out.end(), interleaved.begin(), interleaved.begin() + static_cast<std::ptrdiff_t>(frames));
    return;
  }
  for (size_t frame = 0; frame < frames; ++frame) {
    double sum = 0.0;
    for (size_t c = 0; c < count; ++c) sum += interleaved[frame * count + c];
    out.push_back(static_cast<float>(sum / static_cast<double>(channels)));
  }
}

}  // namespace voxkiln::web
