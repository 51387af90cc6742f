// What the chip plays for a file of ADPCM bytes: each code's accumulator,
// from the reset state, scaled to 16 bits as the engine's decoder does.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace voxkiln::cli {

// Two samples per byte, the low half first.
std::vector<int16_t> chip_output(std::span<const uint8_t> bytes);

}  // namespace voxkiln::cli
