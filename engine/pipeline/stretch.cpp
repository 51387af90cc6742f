// Pre-filters and volume over a stretch of input, into the converter: the
// cascades run over the stretch (side by side in SIMD lanes on the SSE2 and
// AVX2 paths) with the converter's plan of positions going along.
#include "pipeline/stretch.h"

#include <algorithm>

#include "pipeline/pipeline.h"
#include "prefilter/cascade_lanes.h"

namespace voxkiln {
namespace {

template <class Companion>
void run_cascades(EngineState& engine, int32_t* samples, int32_t count, const PreFilterCascade* already_run,
                  bool side_by_side, CascadeScratch& scratch, Companion& companion) {
  for (PreFilterCascade* cascade : {&engine.lowpass, &engine.highpass}) {
    if (cascade->enabled && cascade != already_run) {
      prefilter_run_stretch(*cascade, samples, count, side_by_side, scratch, companion);
    }
  }
}

}  // namespace

void filter_stretch(EngineState& engine, int32_t* samples, int32_t count, const PreFilterCascade* already_run,
                    BatchPath path, CascadeScratch& scratch, SplinePlan* plan) {
  const bool side_by_side = path == BatchPath::kSse2 || path == BatchPath::kAvx2;
  if (plan != nullptr) {
    run_cascades(engine, samples, count, already_run, side_by_side, scratch, *plan);
    plan->finish();
  } else {
    NoCompanion none;
    run_cascades(engine, samples, count, already_run, side_by_side, scratch, none);
  }
}

void apply_volume_to_stretch(const int32_t* samples, int32_t count, float volume, float* input) {
  for (int32_t i = 0; i < count; ++i) input[i] = apply_volume(samples[i], volume);
}

void advance_past_stretch(ResamplerState& state, const SplineStretch& stretch) {
  // As spline_stretch_push leaves the state after the stretch's last push.
  const float* const first = stretch.samples + (kSplineKept - stretch.held);
  const int32_t runs = spline_stretch_runs(stretch);
  if (runs > 0) {
    state.position = stretch.end_position;
    std::copy(first + runs, first + runs + kSplineKept, state.window);
    state.count = kSplineKept;
  } else {
    state.count = stretch.held + stretch.count;
    std::copy(first, first + state.count, state.window);
  }
}

void prepare_stretch(EngineState& engine, const int16_t* src, int32_t count) {
  SplineStretch& stretch = engine.stretch;
  spline_stretch_begin(engine.resampler, stretch, count);
  const BatchPath path = resolve_batch_path(engine.batch_path);

  int32_t* const filtered = engine.scratch.filtered;
  for (int32_t i = 0; i < count; ++i) filtered[i] = src[i];
  SplinePlan plan(engine.resampler, stretch);
  filter_stretch(engine, filtered, count, nullptr, path, engine.scratch.cascade, &plan);
  apply_volume_to_stretch(filtered, count, engine.volume, spline_stretch_input(stretch));
  spline_stretch_solve(stretch, path);
}

}  // namespace voxkiln
