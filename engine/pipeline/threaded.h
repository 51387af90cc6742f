// cvpcm's batched pipeline on several threads.
//
// The input is cut into stretches as on one thread, and the stages of a
// stretch run as a pipeline: while one thread runs the pre-filters and the
// volume of stretch k + 1, another solves and pushes stretch k, and another
// rounds and encodes the outputs of stretch k - 1. The stretches go from
// stage to stage through a ring of buffers in the record (pipeline_buffers.h)
// and the outputs reach the encoder through a ring of chunks. Each stage
// keeps its own part of the stream's state (a cascade's values, the
// converter, the encoder) and runs its stretches in order, so every value is
// the one the one-thread path computes; the outputs reach the encoder in the
// same order and pairs, and the call ends with the same samples pending.
//
// Which stages share a thread depends on the thread count and the settings
// (threaded.cpp). The threads are started by the call and joined before it
// returns; the caller's thread is one of them.
#pragma once

#include <cstdint>

#include "pipeline/engine_state.h"

namespace voxkiln {

// The threads a cvpcm call of `count` samples runs on, its caller's
// included: 1 for the one-thread path (a short call, or one processor).
// engine.batch_path must be a batched path and engine.resampler must satisfy
// spline_stretch_applies.
int32_t pipeline_thread_count(const EngineState& engine, int32_t count);

// Runs the batched pipeline over src[0 .. count-1] (count >= 1) on `threads`
// threads (2 or more) and writes the bytes from `out`, which it moves to
// their end. Returns false, having changed nothing, when the system could
// not start the threads. Same conditions as pipeline_thread_count.
bool convert_threaded(EngineState& engine, const int16_t* src, int32_t count, int32_t threads, uint8_t*& out);

}  // namespace voxkiln
