// The batched span-8 steps in SIMD lanes: two windows per SSE2 register,
// four per AVX2 register, each lane doing exactly the portable code's
// operations (span8.h) on its own window.
// The AVX2 code is compiled for AVX2 function by function and chosen at run
// time, so the library still runs on a processor without it.
//
// A window's solve is a chain of eleven dependent divisions; the windows of
// a block go through each step together so that their divisions overlap.
#include <algorithm>

#include "resampler/spline_batch/spline_batch.h"
#include "resampler/spline_batch/span8.h"
#include "support/simd.h"

namespace voxkiln {

namespace {

// The one output each of emitting runs runs[0..3] of the stretch, one after
// the other: the spline_emit4 functions where the build has no SIMD code
// for them.
[[maybe_unused]] void span8_emit4(const SplineStretch& stretch, const int32_t* runs, float* out) {
  const float* const y = stretch.samples + (kSplineKept - stretch.held);
  for (int l = 0; l < 4; ++l) {
    const int32_t r = runs[l];
    out[l] = to_single(span8_value_at(stretch.run_position[r], y + r, stretch.m1[r], stretch.m2[r]));
  }
}

}  // namespace

#if VOXKILN_SSE2

namespace {

// p[0] and p[1] as doubles.
inline __m128d widened_pair(const float* p) {
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

// span8_solve_block two windows at a time, over windows [0, count) rounded
// up to a multiple of four (the block's padding).
inline void solve_block_sse2(Span8Block& block, int32_t count) {
  auto& m = block.rows;
  const int32_t n = (count + 3) & ~3;
  for (int i = 2; i <= 6; ++i) {
    const __m128d row = _mm_set1_pd(static_cast<double>(kSpan8Row[i - 1]));
    for (int32_t k = 0; k < n; k += 2) {
      const __m128d v = _mm_sub_pd(_mm_load_pd(&m[i][k]), _mm_div_pd(_mm_load_pd(&m[i - 1][k]), row));
      _mm_store_pd(&m[i][k], stored_single(v));
    }
  }
  const __m128d last = _mm_set1_pd(static_cast<double>(kSpan8Row[6]));
  for (int32_t k = 0; k < n; k += 2) _mm_store_pd(&m[6][k], stored_single(_mm_div_pd(_mm_load_pd(&m[6][k]), last)));
  for (int i = 5; i >= 1; --i) {
    const __m128d row = _mm_set1_pd(static_cast<double>(kSpan8Row[i]));
    for (int32_t k = 0; k < n; k += 2) {
      const __m128d v = _mm_div_pd(_mm_sub_pd(_mm_load_pd(&m[i][k]), _mm_load_pd(&m[i + 1][k])), row);
      _mm_store_pd(&m[i][k], stored_single(v));
    }
  }
}

}  // namespace

void spline_second_differences_sse2(const float* y, int32_t from, int32_t to, double* rhs) {
  const __m128d six = _mm_set1_pd(6.0);
  int32_t k = from;
  for (; k + 2 <= to; k += 2) {
    const __m128d prev = widened_pair(y + k - 1);
    const __m128d here = widened_pair(y + k);
    const __m128d next = widened_pair(y + k + 1);
    _mm_storeu_pd(rhs + k, stored_single(_mm_mul_pd(six, _mm_sub_pd(_mm_sub_pd(next, here), _mm_sub_pd(here, prev)))));
  }
  spline_second_differences_scalar(y, k, to, rhs);
}

void spline_solve_runs_sse2(const double* rhs, const int32_t* runs, int32_t count, float* m1, float* m2) {
  Span8Block block;
  for (int32_t k = 0; k < count; k += kSpan8Block) {
    const int32_t n = std::min(count - k, kSpan8Block);
    span8_gather(block, rhs, runs + k, n);
    solve_block_sse2(block, n);
    span8_scatter(block, runs + k, n, m1, m2);
  }
}

namespace {

// The spline on the interval from node 1 to node 2 at positions p, as in
// span8_value_at: a = 2 - p, b = p - 1, with y1, y2, m1, m2 the values and
// second derivatives at the two nodes; the curvature term's factor h * h is
// 1 for the unit spacing.
inline __m128d interval_value_sse2(__m128d p, __m128d y1, __m128d y2, __m128d m1, __m128d m2) {
  const __m128d a = _mm_sub_pd(_mm_set1_pd(2.0), p);
  const __m128d b = _mm_sub_pd(p, _mm_set1_pd(1.0));
  const __m128d a3 = _mm_mul_pd(_mm_mul_pd(a, a), a);
  const __m128d b3 = _mm_mul_pd(_mm_mul_pd(b, b), b);
  const __m128d curvature = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(a, a3), m1), _mm_mul_pd(_mm_sub_pd(b, b3), m2));
  const __m128d line = _mm_add_pd(_mm_mul_pd(a, y1), _mm_mul_pd(b, y2));
  return _mm_sub_pd(line, _mm_mul_pd(curvature, _mm_set1_pd(1.0 / 6.0)));
}

}  // namespace

void spline_emit4_sse2(const SplineStretch& stretch, const int32_t* runs, float* out) {
  const float* const y = stretch.samples + (kSplineKept - stretch.held);
  for (int h = 0; h < 4; h += 2) {
    const int32_t r0 = runs[h];
    const int32_t r1 = runs[h + 1];
    const __m128d p = _mm_cvtps_pd(_mm_setr_ps(stretch.run_position[r0], stretch.run_position[r1], 0.0f, 0.0f));
    const __m128d y1 = _mm_cvtps_pd(_mm_setr_ps(y[r0 + 1], y[r1 + 1], 0.0f, 0.0f));
    const __m128d y2 = _mm_cvtps_pd(_mm_setr_ps(y[r0 + 2], y[r1 + 2], 0.0f, 0.0f));
    const __m128d m1 = _mm_cvtps_pd(_mm_setr_ps(stretch.m1[r0], stretch.m1[r1], 0.0f, 0.0f));
    const __m128d m2 = _mm_cvtps_pd(_mm_setr_ps(stretch.m2[r0], stretch.m2[r1], 0.0f, 0.0f));
    _mm_storel_pi(reinterpret_cast<__m64*>(out + h), _mm_cvtpd_ps(interval_value_sse2(p, y1, y2, m1, m2)));
  }
}

#else

// Without SSE2 the path is never available; these keep the interface whole.
void spline_second_differences_sse2(const float* y, int32_t from, int32_t to, double* rhs) {
  spline_second_differences_scalar(y, from, to, rhs);
}
void spline_solve_runs_sse2(const double* rhs, const int32_t* runs, int32_t count, float* m1, float* m2) {
  spline_solve_runs_scalar(rhs, runs, count, m1, m2);
}
void spline_emit4_sse2(const SplineStretch& stretch, const int32_t* runs, float* out) {
  span8_emit4(stretch, runs, out);
}

#endif

#if VOXKILN_AVX2_CAPABLE

namespace {

// span8_solve_block four windows at a time.
VOXKILN_TARGET_AVX2 inline void solve_block_avx2(Span8Block& block, int32_t count) {
  auto& m = block.rows;
  const int32_t n = (count + 3) & ~3;
  for (int i = 2; i <= 6; ++i) {
    const __m256d row = _mm256_set1_pd(static_cast<double>(kSpan8Row[i - 1]));
    for (int32_t k = 0; k < n; k += 4) {
      const __m256d v = _mm256_sub_pd(_mm256_load_pd(&m[i][k]), _mm256_div_pd(_mm256_load_pd(&m[i - 1][k]), row));
      _mm256_store_pd(&m[i][k], stored_single(v));
    }
  }
  const __m256d last = _mm256_set1_pd(static_cast<double>(kSpan8Row[6]));
  for (int32_t k = 0; k < n; k += 4) {
    _mm256_store_pd(&m[6][k], stored_single(_mm256_div_pd(_mm256_load_pd(&m[6][k]), last)));
  }
  for (int i = 5; i >= 1; --i) {
    const __m256d row = _mm256_set1_pd(static_cast<double>(kSpan8Row[i]));
    for (int32_t k = 0; k < n; k += 4) {
      const __m256d v = _mm256_div_pd(_mm256_sub_pd(_mm256_load_pd(&m[i][k]), _mm256_load_pd(&m[i + 1][k])), row);
      _mm256_store_pd(&m[i][k], stored_single(v));
    }
  }
}

}  // namespace

VOXKILN_TARGET_AVX2 void spline_second_differences_avx2(const float* y, int32_t from, int32_t to, double* rhs) {
  const __m256d six = _mm256_set1_pd(6.0);
  int32_t k = from;
  for (; k + 4 <= to; k += 4) {
    const __m256d prev = _mm256_cvtps_pd(_mm_loadu_ps(y + k - 1));
    const __m256d here = _mm256_cvtps_pd(_mm_loadu_ps(y + k));
    const __m256d next = _mm256_cvtps_pd(_mm_loadu_ps(y + k + 1));
    _mm256_storeu_pd(rhs + k, stored_single(_mm256_mul_pd(six, _mm256_sub_pd(_mm256_sub_pd(next, here),
                                                                             _mm256_sub_pd(here, prev)))));
  }
  spline_second_differences_scalar(y, k, to, rhs);
}

VOXKILN_TARGET_AVX2 void spline_solve_runs_avx2(const double* rhs, const int32_t* runs, int32_t count, float* m1,
                                                float* m2) {
  Span8Block block;
  for (int32_t k = 0; k < count; k += kSpan8Block) {
    const int32_t n = std::min(count - k, kSpan8Block);
    span8_gather(block, rhs, runs + k, n);
    solve_block_avx2(block, n);
    span8_scatter(block, runs + k, n, m1, m2);
  }
}

VOXKILN_TARGET_AVX2 void spline_emit4_avx2(const SplineStretch& stretch, const int32_t* runs, float* out) {
  const float* const y = stretch.samples + (kSplineKept - stretch.held);
  const int32_t r0 = runs[0], r1 = runs[1], r2 = runs[2], r3 = runs[3];
  const __m256d p = _mm256_cvtps_pd(_mm_setr_ps(stretch.run_position[r0], stretch.run_position[r1],
                                                stretch.run_position[r2], stretch.run_position[r3]));
  const __m256d y1 = _mm256_cvtps_pd(_mm_setr_ps(y[r0 + 1], y[r1 + 1], y[r2 + 1], y[r3 + 1]));
  const __m256d y2 = _mm256_cvtps_pd(_mm_setr_ps(y[r0 + 2], y[r1 + 2], y[r2 + 2], y[r3 + 2]));
  const __m256d m1 = _mm256_cvtps_pd(_mm_setr_ps(stretch.m1[r0], stretch.m1[r1], stretch.m1[r2], stretch.m1[r3]));
  const __m256d m2 = _mm256_cvtps_pd(_mm_setr_ps(stretch.m2[r0], stretch.m2[r1], stretch.m2[r2], stretch.m2[r3]));
  // As interval_value_sse2, four lanes wide.
  const __m256d a = _mm256_sub_pd(_mm256_set1_pd(2.0), p);
  const __m256d b = _mm256_sub_pd(p, _mm256_set1_pd(1.0));
  const __m256d a3 = _mm256_mul_pd(_mm256_mul_pd(a, a), a);
  const __m256d b3 = _mm256_mul_pd(_mm256_mul_pd(b, b), b);
  const __m256d curvature =
      _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(a, a3), m1), _mm256_mul_pd(_mm256_sub_pd(b, b3), m2));
  const __m256d line = _mm256_add_pd(_mm256_mul_pd(a, y1), _mm256_mul_pd(b, y2));
  const __m256d v = _mm256_sub_pd(line, _mm256_mul_pd(curvature, _mm256_set1_pd(1.0 / 6.0)));
  _mm_storeu_ps(out, _mm256_cvtpd_ps(v));
}

#else

void spline_second_differences_avx2(const float* y, int32_t from, int32_t to, double* rhs) {
  spline_second_differences_scalar(y, from, to, rhs);
}
void spline_solve_runs_avx2(const double* rhs, const int32_t* runs, int32_t count, float* m1, float* m2) {
  spline_solve_runs_scalar(rhs, runs, count, m1, m2);
}
void spline_emit4_avx2(const SplineStretch& stretch, const int32_t* runs, float* out) {
  span8_emit4(stretch, runs, out);
}

#endif

}  // namespace voxkiln
