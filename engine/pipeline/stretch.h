// The converter's input a stretch at a time, for the batched pipeline: both
// pre-filter cascades and the volume over a stretch of input samples, written
// into the converter's stretch, and the solves of the windows they complete.
#pragma once

#include <cstdint>

#include "pipeline/engine_state.h"
#include "resampler/spline_batch/spline_batch.h"

namespace voxkiln {

// Begins the converter's stretch (spline_stretch_begin) for src[0 .. count-1]
// (1..kStretchSamples samples) and fills it: each sample through the enabled
// cascades (low-pass, then high-pass) and the volume, exactly as the pipeline
// does sample by sample, and every window of the stretch solved. The cascades
// are left as those samples leave them. engine.resampler must satisfy
// spline_stretch_applies; it is not changed. The path is engine.batch_path
// (kOneAtATime is taken as kScalar).
void prepare_stretch(EngineState& engine, const int16_t* src, int32_t count);

// The parts of prepare_stretch, for the threaded pipeline, which runs them on
// buffers of its own and on different threads.

// A companion for the cascades that does nothing.
struct NoCompanion {
  void next() {}
};

// samples[0 .. count-1] (the input, widened) through the enabled cascades in
// place, low-pass then high-pass, each as prefilter_run_stretch runs it,
// except `already_run` (null, or a cascade the caller has run another way);
// `plan`, if not null, goes along as the cascades' companion and is then
// finished. `path` as resolved.
void filter_stretch(EngineState& engine, int32_t* samples, int32_t count, const PreFilterCascade* already_run,
                    BatchPath path, CascadeScratch& scratch, SplinePlan* plan);

// input[i] = the volume stage of samples[i].
void apply_volume_to_stretch(const int32_t* samples, int32_t count, float volume, float* input);

// Moves `state`'s position, window and held count on as the pushes of the
// whole stretch (planned and with its input written) leave them; nothing
// else of `state` is read or written. The plan of the next stretch can then
// begin on `state`.
void advance_past_stretch(ResamplerState& state, const SplineStretch& stretch);

}  // namespace voxkiln
