// Seed mode's set-up as the compatible program makes it, for both front
// ends: the volume as the engine's factor, and ADPCM sources decoded to the
// samples it converts.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pipeline/pipeline.h"

namespace voxkiln::settings {

// The volume (256 = 100 %) as the engine's factor: divided in double
// precision, then stored once in single precision.
float seed_volume_factor(int32_t volume);

// An ADPCM source's samples as the compatible program makes them: decoded
// through the engine from its reset state (on a record of their own), each
// sample then doubled with 16-bit wrap-around. bytes.size() must be at most
// 536870911. Both modes take an ADPCM source at these samples' level.
std::vector<int16_t> seed_decode_adpcm(std::span<const uint8_t> bytes);

}  // namespace voxkiln::settings
