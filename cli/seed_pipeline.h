// The engine driven as the compatible program drives it: the same calls on
// an engine record, in the same order, with the same output room and the
// same guards, so that the same samples give the same bytes.
#pragma once

#include <cstdint>
#include <optional>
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

// set_freq(src_rate, dst_rate), set_vol(volume), set_filter(0, 0.0625, 2,
// 0.48), initM6258, cvpcm over all samples at once, cvpcmFin behind them.
// nullopt, as the compatible program refuses it, when the output estimate
// (2 x samples x dst_rate / src_rate) is no count the output room can be
// sized for, or when the engine's counts run past their guards.
std::optional<std::vector<uint8_t>> seed_convert(EngineState& engine, std::span<const int16_t> samples,
                                                 int32_t src_rate, int32_t dst_rate, float volume);

}  // namespace voxkiln::cli
