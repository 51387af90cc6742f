// AIFF and AIFF-C files, read at their own rate: big-endian integer PCM of
// 8, 16, 24 and 32 bits (AIFF, and AIFF-C's "NONE"), little-endian 16-bit
// ("sowt"), 32- and 64-bit float ("fl32", "fl64"), any channel count,
// down-mixed to one channel.
#pragma once

#include <string>

#include "wasm/sound.h"

namespace voxkiln::web {

// Integer samples map full scale to -1.0 .. 1.0 - 2^-(bits-1) (8-bit data
// is signed in AIFF); float samples come as stored. A file that is not an
// AIFF, a header the page cannot use, compressed data, no samples, or more
// than kMaxFrames frames throws InputError saying what is wrong; so does a
// file that holds fewer bytes than its sound data chunk states, or fewer
// frames than its common chunk states (truncated), unless the size or count
// is a placeholder (pcm_file.h).
Sound read_aiff(const std::string& path);

// The page's own readers: WAVE (wave_reader.h) or AIFF by the file's first
// bytes, whatever its name.
Sound read_sound_file(const std::string& path);

}  // namespace voxkiln::web
