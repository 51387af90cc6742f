// The MSM6258's sample rates on the X68000, in whole hertz as they are
// usually written (15625 Hz and its divisions by 1.5, 2, 3 and 4).
#pragma once

#include <array>
#include <cstdint>

namespace voxkiln {

inline constexpr std::array<int32_t, 5> kChipRates = {15625, 10417, 7813, 5208, 3906};
// The default rate of every encoder: the chip's highest.
inline constexpr int32_t kDefaultChipRate = kChipRates[0];

}  // namespace voxkiln
