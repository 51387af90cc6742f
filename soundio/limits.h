// Limits on what the readers take in, so that a huge or hostile file is
// refused with a message before it exhausts memory.
#pragma once

#include <cstdint>

#include "settings/rates.h"

namespace voxkiln::soundio {

// Frames of a sound file: 2^28 frames is about 93 minutes at 48000 Hz and
// 1 GiB of mono float samples. Also keeps every sample count inside the
// engine's signed 32-bit counts.
inline constexpr int64_t kMaxSoundFrames = int64_t{1} << 28;

// Bytes of an ADPCM file: two samples per byte, so the same number of
// samples as kMaxSoundFrames (about 4.8 hours at 15625 Hz).
inline constexpr int64_t kMaxAdpcmBytes = kMaxSoundFrames / 2;

// Sample rates a sound file may declare (settings/rates.h).
using settings::kMinSoundRate, settings::kMaxSoundRate;

}  // namespace voxkiln::soundio
