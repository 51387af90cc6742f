// The compatible program's settings and its decoding of ADPCM sources, on
// an engine record. (Its conversion runs through libvoxkiln-codec's seed
// mode, in seed_encoder.cpp.)
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pipeline/pipeline.h"

namespace voxkiln::cli {

// The volume (256 = 100 %) as the engine's factor: divided in double
// precision, then stored once in single precision.
float seed_volume_factor(int32_t volume);

// An ADPCM source's samples as the compatible program makes them: decoded
// through the engine from its reset state, each sample then doubled with
// 16-bit wrap-around. bytes.size() must be at most 536870911.
std::vector<int16_t> seed_decode_adpcm(EngineState& engine, std::span<const uint8_t> bytes);

}  // namespace voxkiln::cli
