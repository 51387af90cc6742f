// The pass band of best mode's rate conversion (hq_resampler.h), as a
// fraction of the lower of the two Nyquist frequencies: the default 0.95
// keeps up to 7.42 kHz at 15625 Hz out.
#pragma once

namespace voxkiln::best {

inline constexpr double kDefaultPassbandEnd = 0.95;
// The narrowest and widest pass bands accepted: below 0.5 is no longer a
// "high quality" conversion, and above 0.99 the transition band is too narrow
// for libsoxr to design.
inline constexpr double kMinPassbandEnd = 0.5;
inline constexpr double kMaxPassbandEnd = 0.99;

}  // namespace voxkiln::best
