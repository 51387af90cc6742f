// The engine's one process-wide record: every value the exported functions
// keep between calls. The exports work on a single static instance; the
// pipeline operations take the record as a parameter so that tests can run
// them on a record of their own.
#pragma once

#include <cstdint>

#include "adpcm.h"
#include "filters.h"
#include "kernel_spline_batch.h"
#include "resampler.h"

namespace voxkiln {

// Gain applied just before the converter when the caller never sets a
// volume; set_vol(1.0) gives the same value.
inline constexpr float kDefaultVolume = 0.0625f;

// Working space of the pre-filters over one stretch of input.
struct StretchScratch {
  int32_t filtered[kStretchSamples];   // the samples through the cascades so far
  double cascade_in[kStretchSamples];  // a cascade's inputs, as its first section takes them
  float cascade_out[kStretchSamples];  // a cascade's outputs before truncation
};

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
  // Scratch of cvpcm for one stretch of input; nothing in it carries from
  // one call to the next.
  StretchScratch scratch;
  SplineStretch stretch;
  // The code path of cvpcm and cvpcmFin. kAuto, as the library loads, takes
  // the widest path the processor has; the tests select each path in turn.
  BatchPath batch_path;
};

}  // namespace voxkiln
