// A cascade of two sections split between two threads, for the threaded
// pipeline.
//
// Each section's recursion is a chain of single-precision stores whose
// latency bounds a thread, and two sections side by side in lanes share one
// thread's units. Split, each thread runs one section over the stretch, in
// order, with nothing else on its chain; the first hands the values between
// the sections to the second. Every value is the one section_step stores, as
// in prefilter_run, and the cascade's record is left as the stretch's last
// sample leaves it: the first thread keeps section 0's values and the chain's
// x[0] and x[1], the second section 1's values and x[2].
#pragma once

#include <cstdint>

#include "prefilter/prefilter.h"
#include "resampler/spline_batch/spline_batch.h"

namespace voxkiln {

// Whether `cascade` is run by a split: two sections.
inline bool cascade_splits(const PreFilterCascade& cascade) { return prefilter_section_count(cascade) == 2; }

// src[0 .. count-1] into the cascade and through its first section:
// between[i] is section 0's output for sample i.
void run_first_section(PreFilterCascade& cascade, const int16_t* src, int32_t count, float* between);

// between[0 .. count-1] through the cascade's second section, in place;
// then samples[i] is the cascade's output for sample i, truncated toward
// zero. `plan`, if not null, goes along a step per sample.
void run_second_section(PreFilterCascade& cascade, float* between, int32_t count, int32_t* samples,
                        SplinePlan* plan);

// The same, for a cascade that is the last one run, straight into the
// converter's input: input[i] is the volume stage of the truncated output.
void run_second_section(PreFilterCascade& cascade, const float* between, int32_t count, float volume,
                        float* input, SplinePlan* plan);

}  // namespace voxkiln
