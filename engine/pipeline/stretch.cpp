// Pre-filters and volume over a stretch of input, into the converter: the
// cascades run over the stretch (side by side in SIMD lanes on the SSE2 and
// AVX2 paths) with the converter's plan of positions going along.
#include "pipeline/stretch.h"

#include "pipeline/pipeline.h"
#include "prefilter/cascade_lanes.h"

namespace voxkiln {

void prepare_stretch(EngineState& engine, const int16_t* src, int32_t count) {
  SplineStretch& stretch = engine.stretch;
  spline_stretch_begin(engine.resampler, stretch, count);
  const BatchPath path = resolve_batch_path(engine.batch_path);

  int32_t* const filtered = engine.scratch.filtered;
  for (int32_t i = 0; i < count; ++i) filtered[i] = src[i];
  SplinePlan plan(engine.resampler, stretch);
  const bool side_by_side = path == BatchPath::kSse2 || path == BatchPath::kAvx2;
  if (engine.lowpass.enabled) {
    prefilter_run_stretch(engine.lowpass, filtered, count, side_by_side, engine.scratch.cascade, plan);
  }
  if (engine.highpass.enabled) {
    prefilter_run_stretch(engine.highpass, filtered, count, side_by_side, engine.scratch.cascade, plan);
  }
  plan.finish();
  float* const input = spline_stretch_input(stretch);
  const float volume = engine.volume;
  for (int32_t i = 0; i < count; ++i) input[i] = apply_volume(filtered[i], volume);
  spline_stretch_solve(stretch, path);
}

}  // namespace voxkiln
