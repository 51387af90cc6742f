// The engine's one process-wide record: every value the exported functions
// keep between calls. The exports work on a single static instance; the
// pipeline operations take the record as a parameter so that tests can run
// them on a record of their own.
#pragma once

#include <cstdint>

#include "adpcm.h"
#include "filters.h"
#include "resampler.h"

namespace voxkiln {

// Gain applied just before the converter when the caller never sets a
// volume; set_vol(1.0) gives the same value.
inline constexpr float kDefaultVolume = 0.0625f;

struct EngineState {
  void* module_handle;   // the library's own handle, recorded at load
  int32_t src_rate;      // Hz
  int32_t dst_rate;      // Hz
  float volume = kDefaultVolume;
  PreFilterCascade lowpass;
  PreFilterCascade highpass;
  ResamplerState resampler;
  float resample_out[kResampleOutSlots];  // the converter's output area
  AdpcmEncoderState encoder;
  AdpcmDecoderState decoder;
};

}  // namespace voxkiln
