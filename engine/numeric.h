// The engine's single-precision store, shared by every unit.
//
// Values kept between steps (filter state, converter window and positions,
// outputs) are 32-bit floats, while the arithmetic between those stores is
// done in double. The store is spelled out through to_single wherever it
// happens, so that nobody folds it away: the stored bits are part of the
// output.
#pragma once

namespace voxkiln {

// Rounds a double-precision intermediate to the float that is kept.
constexpr float to_single(double value) { return static_cast<float>(value); }

}  // namespace voxkiln
