// Kernel 10 a stretch of input at a time, for the batched pipeline.
//
// The solves of consecutive windows are independent of one another, and
// which runs emit outputs depends on the positions alone. A stretch's pushes
// are therefore prepared in three steps: the positions are followed through
// the stretch's runs (SplinePlan), the windows of the runs that emit are
// solved side by side, and the pushes then run in order and only evaluate.
// Every value stored is the float the one-push-at-a-time kernel stores: the
// same IEEE operations in the same order (no reciprocal in place of a
// division, no fused multiply-add, no reordering), with only the
// multiplications and divisions by the unit spacing, which are exact, left
// out.
#pragma once

#include <cstdint>

#include "support/batch_path.h"
#include "resampler/kernel_contract.h"
#include "resampler/kernel_output.h"
#include "resampler/kernel_spline.h"
#include "resampler/resampler.h"

namespace voxkiln {

// The batched span-8 solve works from the right-hand side of the systems,
// which belongs to the samples rather than to the windows: row i of the
// window starting at sample j is the second difference at sample j + i,
//   rhs[k] = single(6 * ((y[k+1] - y[k]) - (y[k] - y[k-1]))),
// the float spline_fit stores for that row (its divisions by the unit
// spacing are exact), so every window shares the rows of its neighbours.

// rhs[k] for from <= k < to, from the samples y[from-1 .. to] (floats), as
// doubles holding those floats. `path` as resolved by resolve_batch_path.
void spline_second_differences(BatchPath path, const float* y, int32_t from, int32_t to, double* rhs);

// Solves the span-8 windows of the runs listed in runs[0 .. count-1]: the
// window of run r has the rows rhs[r+1 .. r+6]. Writes M[1] and M[2] of run
// r's window to m1[r] and m2[r], the floats spline_fit gives for the window
// (M[0] is half of M[1]; a run of kernel 10 uses no other entry). The runs
// are solved side by side, four at a time on the SIMD paths.
void spline_solve_runs(BatchPath path, const double* rhs, const int32_t* runs, int32_t count, float* m1,
                       float* m2);

// The per-path forms behind the two functions above, for the tests and the
// benchmark; each requires batch_path_available of its path.
void spline_second_differences_scalar(const float* y, int32_t from, int32_t to, double* rhs);
void spline_second_differences_sse2(const float* y, int32_t from, int32_t to, double* rhs);
void spline_second_differences_avx2(const float* y, int32_t from, int32_t to, double* rhs);
void spline_solve_runs_scalar(const double* rhs, const int32_t* runs, int32_t count, float* m1, float* m2);
void spline_solve_runs_sse2(const double* rhs, const int32_t* runs, int32_t count, float* m1, float* m2);
void spline_solve_runs_avx2(const double* rhs, const int32_t* runs, int32_t count, float* m1, float* m2);

// The pushes of one stretch of input: the caller begins the stretch, writes
// its input samples, plans and solves it, then performs the pushes in order.
inline constexpr int32_t kStretchSamples = 512;

struct SplineStretch {
  // The window's held samples end at samples[kSplineKept]; the stretch's
  // input follows from there.
  float samples[kSplineKept + kStretchSamples];
  double rhs[kSplineKept + kStretchSamples];  // second differences, at the same indices
  float run_position[kStretchSamples];  // `position` as each run starts
  float end_position;                   // `position` after the last run
  int32_t emitting[kStretchSamples];    // the runs that emit, in order
  int32_t emitting_count;
  int32_t next_emitting;  // the first entry of `emitting` whose push is still to come
  float m1[kStretchSamples];  // M[1] and M[2] of each emitting run's window
  float m2[kStretchSamples];
  int32_t held;   // samples the window held before the stretch, 0..8
  int32_t count;  // input samples in the stretch
};

// Whether `state` is a kernel-10 converter of span 8 with a window as its
// runs leave it, and a step for which the outputs of any one run fit a
// drained output area (source/destination above 1/510), so that
// spline_stretch_* reproduce its pushes. Anything else (another kernel, an
// inert converter, a state never set up) must be pushed one sample at a time.
bool spline_stretch_applies(const ResamplerState& state);

// Begins a stretch of `count` (1..kStretchSamples) input samples on a state
// that satisfies spline_stretch_applies: takes in the window's held samples.
// `state` is not changed.
void spline_stretch_begin(const ResamplerState& state, SplineStretch& stretch, int32_t count);

// Where the caller writes input sample i of the stretch, as pushed.
inline float* spline_stretch_input(SplineStretch& stretch) { return stretch.samples + kSplineKept; }

// The number of runs the stretch's pushes make, one per push once the window
// is full.
inline int32_t spline_stretch_runs(const SplineStretch& stretch) {
  const int32_t runs = stretch.count - (kSplineKept - stretch.held);
  return runs > 0 ? runs : 0;
}

// Follows the positions through a stretch's runs, as the pushes will for an
// output area that never runs full, and records which runs emit. The
// positions do not depend on the samples, so the plan can be made while the
// input is still being prepared, a run at a time. Inline: it is meant to run
// beside other work.
// A span-8 run evaluates [0, 2) and slides by one sample: the spline family's
// limit and slide at x = 8, as the one-at-a-time kernel derives them.
inline constexpr float kSpan8Limit = static_cast<float>(kEngineSplineSpan - kSplineShape.limit_below_x);
inline constexpr float kSpan8Slide = static_cast<float>(kEngineSplineSpan - kSplineShape.slide_below_x);
static_assert(kSpan8Limit == 2.0f && kSpan8Slide == 1.0f);

class SplinePlan {
 public:
  // For the stretch begun on `state`.
  SplinePlan(const ResamplerState& state, SplineStretch& stretch)
      : stretch_(&stretch), step_(state.step), position_(state.position), runs_(spline_stretch_runs(stretch)) {}

  // Plans the next run, if one is left.
  void next() {
    if (run_ < runs_) plan_run();
  }

  // Plans the runs left; the plan is then complete.
  void finish() {
    while (run_ < runs_) plan_run();
    stretch_->end_position = position_;
    stretch_->emitting_count = emitting_;
    stretch_->next_emitting = 0;
  }

 private:
  static constexpr float kLimit = kSpan8Limit;
  static constexpr float kSlide = kSpan8Slide;

  void plan_run() {
    const float p = position_;
    stretch_->run_position[run_] = p;
    stretch_->emitting[emitting_] = run_;
    emitting_ += p < kLimit ? 1 : 0;
    // The first step is taken by selection rather than by branch: whether a
    // run emits follows the rate ratio in a pattern that a branch would
    // often mispredict, while a second output in one run needs a ratio
    // below 1.
    const float stepped = to_single(static_cast<double>(p) + static_cast<double>(step_));
    float q = p < kLimit ? stepped : p;
    while (q < kLimit) q = to_single(static_cast<double>(q) + static_cast<double>(step_));
    position_ = to_single(static_cast<double>(q) - static_cast<double>(kSlide));
    ++run_;
  }

  // Plain values, so that a copy held in locals lives in registers.
  SplineStretch* stretch_;
  float step_;
  float position_;
  int32_t runs_;
  int32_t run_ = 0;
  int32_t emitting_ = 0;
};

// With all input in place and the plan complete: solves the windows of the
// runs that emit.
void spline_stretch_solve(SplineStretch& stretch, BatchPath path);

// Performs the pushes of the solved stretch from the first one still to come
// up to push `end` - 1 (end <= count), exactly as the kernel's push would,
// and returns the index of the next push. It stops early, before a run whose
// outputs the output area may not hold, so that the caller can drain the
// area and go on; a drained area always holds the next run. On return
// `state` is as the pushes made so far leave it. On the SIMD paths the
// outputs of four runs are evaluated side by side where each of them emits
// one.
int32_t spline_stretch_push(ResamplerState& state, SplineStretch& stretch, int32_t end, BatchPath path);

// The outputs of emitting runs runs[0..3] of the stretch into out[0..3], for
// runs that each emit exactly one output at a position of at least 1 (a step
// of at least 1 after the stream's first run): the floats the pushes store.
// Each requires batch_path_available of its path.
void spline_emit4_sse2(const SplineStretch& stretch, const int32_t* runs, float* out);
void spline_emit4_avx2(const SplineStretch& stretch, const int32_t* runs, float* out);

}  // namespace voxkiln
