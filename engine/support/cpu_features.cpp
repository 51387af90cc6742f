/*
 * Wraps the compiler's run-time AVX2 query.
 */
#include "support/cpu_features.h"

#include "support/simd.h"

namespace voxkiln {

namespace {
bool ask_avx2() {
#if VOXKILN_AVX2_CAPABLE
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}
}  // namespace

bool cpu_has_avx2() {
  // Initialised once, even if threads race on the first call.
  static const bool has_avx2 = ask_avx2();
  return has_avx2;
}

}  // namespace voxkiln
