// Build switches and small helpers of the engine's x86 SIMD code.
//
// VOXKILN_SSE2 is 1 where the build targets SSE2 (every x86-64 build, and a
// 32-bit x86 build with -msse2). VOXKILN_AVX2_CAPABLE is 1 where functions
// can be compiled for AVX2 one at a time (VOXKILN_TARGET_AVX2), to be called
// only when the processor has AVX2. Elsewhere only portable code is built.
//
// The SIMD code performs, lane by lane, the same IEEE operations in the same
// order as the portable code: no fused multiply-add (AVX2 does not bring
// FMA with it, and the build forbids contraction), no reciprocals, no
// reordering.
#pragma once

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define VOXKILN_SSE2 1
#include <emmintrin.h>
#else
#define VOXKILN_SSE2 0
#endif

#if VOXKILN_SSE2 && (defined(__x86_64__) || defined(__i386__))
#define VOXKILN_AVX2_CAPABLE 1
#include <immintrin.h>
#define VOXKILN_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define VOXKILN_AVX2_CAPABLE 0
#endif

namespace voxkiln {

#if VOXKILN_SSE2

// Doubles rounded to single precision and widened again: the values a
// single-precision store keeps. The second form also hands out the floats.
inline __m128d stored_single(__m128d v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }

inline __m128d stored_single(__m128d v, __m128& single) {
  single = _mm_cvtpd_ps(v);
  return _mm_cvtps_pd(single);
}

#endif

#if VOXKILN_AVX2_CAPABLE

VOXKILN_TARGET_AVX2 inline __m256d stored_single(__m256d v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }

VOXKILN_TARGET_AVX2 inline __m256d stored_single(__m256d v, __m128& single) {
  single = _mm256_cvtpd_ps(v);
  return _mm256_cvtps_pd(single);
}

#endif

}  // namespace voxkiln
