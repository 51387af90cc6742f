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

// The header render_sound writes for a WAVE file of `samples` samples at
// rate, without the samples: they follow it as 16-bit little-endian values,
// so that a long file can be written in pieces. More samples than a WAVE
// file's 32-bit sizes hold throw a FileError naming name.
std::vector<uint8_t> wave_header(int64_t samples, int32_t rate, const std::string& name);

}  // namespace voxkiln::soundio
