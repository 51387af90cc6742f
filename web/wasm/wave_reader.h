// WAVE files read at their own rate: integer PCM of 8, 16, 24 and 32 bits,
// 32- and 64-bit float, plain or extensible headers, up to 1024 channels,
// down-mixed to one channel.
#pragma once

#include <string>

#include "wasm/sound.h"

namespace voxkiln::web {

// Integer samples map full scale to -1.0 .. 1.0 - 2^-(bits-1) (8-bit data
// is unsigned, centred on 128); float samples come as stored. A file that is
// not a WAVE, a header the page cannot use, no data, or more than
// kMaxFrames frames throws InputError saying what is wrong; so does a data
// chunk that states more bytes than the file holds (truncated), unless its
// size is a placeholder (pcm_file.h), when the data runs to the file's end.
Sound read_wave(const std::string& path);

}  // namespace voxkiln::web
