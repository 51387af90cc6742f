// The sixteen codes in the order of their deltas.
//
// At any step index the deltas of codes 15, 14, ..., 8, 0, 1, ..., 7 rise
// strictly (each term of a delta is positive for the smallest step, 16), and
// every decoder model maps a larger delta to an accumulator at least as
// large. So from any state the reachable accumulators, taken in this order,
// never fall, and the codes nearest a target form a run around one
// position. Position p holds magnitude 7 - p with the sign bit for p < 8,
// magnitude p - 8 without it for p >= 8.
#pragma once

#include <array>
#include <cstdint>

#include "codec/adpcm.h"

namespace voxkiln::trellis {

inline constexpr std::array<uint8_t, kCodeCount> kCodesByDelta = {15, 14, 13, 12, 11, 10, 9, 8,
                                                                  0,  1,  2,  3,  4,  5,  6, 7};

}  // namespace voxkiln::trellis
