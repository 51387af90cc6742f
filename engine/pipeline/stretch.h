// The converter's input a stretch at a time, for the batched pipeline: both
// pre-filter cascades and the volume over a stretch of input samples, written
// into the converter's stretch, and the solves of the windows they complete.
#pragma once

#include <cstdint>

#include "pipeline/engine_state.h"

namespace voxkiln {

// Begins the converter's stretch (spline_stretch_begin) for src[0 .. count-1]
// (1..kStretchSamples samples) and fills it: each sample through the enabled
// cascades (low-pass, then high-pass) and the volume, exactly as the pipeline
// does sample by sample, and every window of the stretch solved. The cascades
// are left as those samples leave them. engine.resampler must satisfy
// spline_stretch_applies; it is not changed. The path is engine.batch_path
// (kOneAtATime is taken as kScalar).
void prepare_stretch(EngineState& engine, const int16_t* src, int32_t count);

}  // namespace voxkiln
