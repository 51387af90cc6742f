/*
 * Turns a requested path into one that can run, from the build's SIMD macros and the run-time
 * processor check.
 */
#include "support/batch_path.h"

#include "support/cpu_features.h"
#include "support/simd.h"

namespace voxkiln {

bool batch_path_available(BatchPath path) {
  switch (path) {
    case BatchPath::kAuto:
    case BatchPath::kOneAtATime:
    case BatchPath::kScalar:
      return true;
    case BatchPath::kSse2:
      return VOXKILN_SSE2 != 0;
    case BatchPath::kAvx2:
      // The AVX2 path uses SSE2 code beside its AVX2 solves.
      return VOXKILN_SSE2 != 0 && cpu_has_avx2();
  }
  // Reached only by a value outside the enumerators, which then resolves to kScalar.
  return false;
}

BatchPath resolve_batch_path(BatchPath path) {
  if (path == BatchPath::kAuto) {
    // Widest first: an AVX2 machine passes the kSse2 test too.
    if (batch_path_available(BatchPath::kAvx2)) return BatchPath::kAvx2;
    if (batch_path_available(BatchPath::kSse2)) return BatchPath::kSse2;
    return BatchPath::kScalar;
  }
  return batch_path_available(path) ? path : BatchPath::kScalar;
}

}  // namespace voxkiln
