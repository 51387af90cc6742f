// The code paths of the batched pipeline. Every path gives the same floats
// and bytes; the pipeline uses one path for its pre-filters, the converter's
// solves and evaluations, and the drain's rounding. The wide paths are
// chosen at run time, so the library runs on any x86 processor with SSE2
// (and on other processors with the portable path alone).
#pragma once

#include <cstdint>

namespace voxkiln {

enum class BatchPath : uint8_t {
  kAuto = 0,    // the widest path the processor has
  kOneAtATime,  // no batching: sample by sample, each push solving its own window
  kScalar,      // batched, portable code only
  kSse2,        // batched, SSE2 registers (x86 only)
  kAvx2,        // as kSse2, with AVX2 registers for the converter's solves and evaluations
};

// Whether `path` can run in this build on this processor. kAuto, kOneAtATime
// and kScalar always can.
bool batch_path_available(BatchPath path);

// `path` itself if it can run, kAuto as the widest available batched path,
// and any path that cannot run here as kScalar.
BatchPath resolve_batch_path(BatchPath path);

}  // namespace voxkiln
