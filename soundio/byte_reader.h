// Whole files read as bytes: the headerless ADPCM files, which have no
// structure to parse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "soundio/limits.h"

namespace voxkiln::soundio {

// The bytes of path ("-": standard input). A file longer than max_bytes, a
// folder, or a file that cannot be opened or read throws a FileError naming
// path; `kind` names what the file was to be in the message of one too large.
std::vector<uint8_t> read_bytes(const std::string& path, int64_t max_bytes = kMaxAdpcmBytes,
                                const std::string& kind = "an ADPCM file");

}  // namespace voxkiln::soundio
