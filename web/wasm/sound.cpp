/*
 * Holds the page's limit on frames and the step that appends interleaved samples to a mono buffer.
 */
#include "wasm/sound.h"

#include "level/down_mix.h"

namespace voxkiln::web {

void check_length(int64_t frames) {
  if (frames <= kMaxFrames) return;
  throw InputError("is too long: " + std::to_string(frames) + " frames, more than the page takes (" +
                   std::to_string(kMaxFrames) + ", about 23 minutes at 48 kHz); cut it into parts");
}

void append_down_mix(std::span<const float> interleaved, int32_t channels, std::vector<float>& out) {
  if (channels < 1) return;
  // Rounds down: 7 floats in 2 channels give 3 frames.
  const size_t frames = interleaved.size() / static_cast<size_t>(channels);
  const size_t start = out.size();
  out.resize(start + frames);
  // The pointer is taken after the resize, which may move the buffer.
  level::down_mix(interleaved.data(), static_cast<int64_t>(frames), channels, 0, out.data() + start);
}

}  // namespace voxkiln::web
