// The record of one conversion stream: every value the pipeline keeps
// between calls. The exported library works on a single static instance; the
// pipeline operations take the record as a parameter, so any number of
// streams can run side by side, each on a record of its own. Every member is
// initialised: a record made by `new EngineState`, on the stack or in static
// storage starts as the library does when it loads.
#pragma once

#include <cstdint>

#include "codec/adpcm.h"
#include "pipeline/pipeline_buffers.h"
#include "prefilter/cascade_lanes.h"
#include "prefilter/prefilter.h"
#include "resampler/spline_batch/spline_batch.h"
#include "resampler/resampler.h"

namespace voxkiln {

// Gain applied just before the converter when the caller never sets a
// volume; set_vol(1.0) gives the same value.
inline constexpr float kDefaultVolume = 0.0625f;

// The most threads a cvpcm call runs on, its caller's included.
inline constexpr int32_t kMaxPipelineThreads = 4;
// Calls with fewer input samples than this run on the caller's thread alone:
// starting and joining the threads takes some tens of microseconds.
inline constexpr int32_t kThreadedMinSamples = 1 << 16;

// Working space of the pre-filters over one stretch of input.
struct StretchScratch {
  int32_t filtered[kStretchSamples] = {};  // the samples through the cascades so far
  CascadeScratch cascade;                  // a cascade's inputs and outputs
};
static_assert(kStretchSamples <= kCascadeStretchMax, "a stretch runs through the cascades in one go");

struct EngineState {
  int32_t src_rate = 0;  // Hz
  int32_t dst_rate = 0;  // Hz
  float volume = kDefaultVolume;
  PreFilterCascade lowpass{};
  PreFilterCascade highpass{};
  ResamplerState resampler{};
  float resample_out[kResampleOutSlots] = {};  // the converter's output area
  AdpcmEncoderState encoder{};
  AdpcmDecoderState decoder{};
  // Scratch of cvpcm for one stretch of input; nothing in it carries from
  // one call to the next.
  StretchScratch scratch{};
  SplineStretch stretch{};
  // The code path of cvpcm and cvpcmFin. kAuto, as the library loads, takes
  // the widest path the processor has; the tests select each path in turn.
  BatchPath batch_path = BatchPath::kAuto;
  // The threads of a long cvpcm call on a batched path: 0, as the library
  // loads, for as many as the processors this process may use (at most
  // kMaxPipelineThreads); 1 for the caller's thread alone; 2 and more for
  // that many, whatever the processors (tests and benchmarks).
  int32_t pipeline_threads = 0;
  // Calls with fewer input samples run on the caller's thread alone; the
  // tests set 1 so that the threads' hand-overs meet every boundary.
  int32_t threaded_min_samples = kThreadedMinSamples;
  // The threaded pipeline's buffers.
  PipelineBuffers pipeline{};
};

}  // namespace voxkiln
