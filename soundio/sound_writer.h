// Sound files made in memory through libsndfile: 16-bit PCM, one channel,
// in the container asked for. Writing the bytes out is the output file's
// job, so every file reaches disk by the same careful path.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "soundio/file_kind.h"

namespace voxkiln::soundio {

// The whole file: header and samples. name is the file the bytes are meant
// for; a failure of libsndfile (a rate the container cannot hold) throws a
// FileError naming it.
std::vector<uint8_t> render_sound(std::span<const int16_t> samples, int32_t rate,
                                  SoundContainer container, const std::string& name);

}  // namespace voxkiln::soundio
