// A sound as the page's encoders take it: one channel of float samples at
// the file's own rate, full scale 1.0, and what the file said about itself.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace voxkiln::web {

// Frames the page takes from one file: 2^26 is about 23 minutes at 48000 Hz
// and 256 MiB of mono float samples, well inside the module's memory
// beside the resampled copy, the output and the decoded previews.
inline constexpr int64_t kMaxFrames = int64_t{1} << 26;

struct Sound {
  int32_t rate = 0;       // Hz
  int32_t channels = 0;   // in the file, before the down-mix
  std::string encoding;   // "16-bit integer", "32-bit float", ...
  std::vector<float> samples;
  // The samples as best mode's pipeline cleans its input, for the player and
  // the resampler; empty while not asked for or when `samples` are clean.
  std::vector<float> cleaned;
};

// A file the page cannot take, with the reason as the user reads it.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// InputError "is too long" for more than kMaxFrames frames.
void check_length(int64_t frames);

// Appends the mono down-mix of `interleaved` (frames x channels) to `out`,
// as voxkiln's reader makes it (level/down_mix.h): one channel is taken as it
// is; several give their mean.
void append_down_mix(std::span<const float> interleaved, int32_t channels, std::vector<float>& out);

}  // namespace voxkiln::web
