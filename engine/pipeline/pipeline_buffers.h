// The buffers of the threaded pipeline (threaded.h): a ring of stretches
// that the pre-filter, plan, solve and push stages hand on to one another,
// and a ring of output chunks that the pushes hand to the encoder. They live
// in the engine record, so that a call allocates nothing; nothing in them
// carries from one call to the next.
#pragma once

#include <cstdint>

#include "prefilter/cascade_lanes.h"
#include "resampler/resampler.h"
#include "resampler/spline_batch/spline_batch.h"

namespace voxkiln {

// Stretches in flight: one per stage at work, and some slack so that a stage
// that is briefly slow does not hold up the others.
inline constexpr int32_t kPipelineSlots = 16;
// Output chunks in flight between the pushes and the encoder.
inline constexpr int32_t kPipelineChunks = 8;
// Outputs per chunk: a drained output area's worth, which holds any run.
inline constexpr int32_t kChunkSlots = kResampleOutSlots;

struct PipelineSlot {
  float head[kStretchSamples];        // the first cascade's values between its two sections
  int32_t filtered[kStretchSamples];  // the samples through the cascades
  SplineStretch stretch;              // the converter's stretch: input, plan, solves
};

struct OutputChunk {
  // The converted outputs from samples[1]; samples[0] is room for the one
  // the encoder still holds from the chunk before, so that it pairs with the
  // first of these.
  float samples[1 + kChunkSlots];
  int32_t count;
};

struct PipelineBuffers {
  PipelineSlot slots[kPipelineSlots];
  OutputChunk chunks[kPipelineChunks];
  CascadeScratch cascade;  // the cascades' working space, for the one thread that runs them in lanes
  // The converter as the planned stretches leave it (position, window and
  // held count), for the plan of the next stretch; its other members are
  // not used.
  ResamplerState planned;
};

}  // namespace voxkiln
