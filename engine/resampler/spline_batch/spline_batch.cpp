// Kernel 10 a stretch at a time: the positions of the stretch's runs are
// followed first, the windows of the runs that emit are solved side by side,
// then the pushes run in order and only evaluate.
#include <algorithm>

#include "resampler/kernel_contract.h"
#include "resampler/spline_batch/spline_batch.h"
#include "resampler/spline_batch/span8.h"

namespace voxkiln {
namespace {


// The most outputs one run can append at this step, with a margin for the
// rounding of the position sums; at least the whole area when a run could
// fill it.
int32_t outputs_per_run_bound(float step) {
  const double bound = 2.0 / static_cast<double>(step) + 3.0;
  if (!(bound < kResampleOutSlots)) return kResampleOutSlots;
  return static_cast<int32_t>(bound);
}

}  // namespace

void spline_second_differences_scalar(const float* y, int32_t from, int32_t to, double* rhs) {
  for (int32_t k = from; k < to; ++k) rhs[k] = span8_second_difference(y, k);
}

void spline_solve_runs_scalar(const double* rhs, const int32_t* runs, int32_t count, float* m1, float* m2) {
  Span8Block block;
  for (int32_t k = 0; k < count; k += kSpan8Block) {
    const int32_t n = std::min(count - k, kSpan8Block);
    span8_gather(block, rhs, runs + k, n);
    span8_solve_block(block, n);
    span8_scatter(block, runs + k, n, m1, m2);
  }
}

void spline_second_differences(BatchPath path, const float* y, int32_t from, int32_t to, double* rhs) {
  switch (resolve_batch_path(path)) {
    case BatchPath::kSse2:
      return spline_second_differences_sse2(y, from, to, rhs);
    case BatchPath::kAvx2:
      return spline_second_differences_avx2(y, from, to, rhs);
    default:
      return spline_second_differences_scalar(y, from, to, rhs);
  }
}

void spline_solve_runs(BatchPath path, const double* rhs, const int32_t* runs, int32_t count, float* m1,
                       float* m2) {
  switch (resolve_batch_path(path)) {
    case BatchPath::kSse2:
      return spline_solve_runs_sse2(rhs, runs, count, m1, m2);
    case BatchPath::kAvx2:
      return spline_solve_runs_avx2(rhs, runs, count, m1, m2);
    default:
      return spline_solve_runs_scalar(rhs, runs, count, m1, m2);
  }
}

bool spline_stretch_applies(const ResamplerState& state) {
  // A step for which a drained area holds any run's outputs, so that no run
  // ever finds the area full.
  const bool room_for_any_run = state.step > 0.0f && outputs_per_run_bound(state.step) < kResampleOutSlots;
  return state.push == push_spline_float && state.span == kEngineSplineSpan && state.count >= 0 &&
         state.count <= kSplineKept && state.write_pos != nullptr && state.write_end != nullptr &&
         !(state.position < 0.0f) && room_for_any_run;
}

void spline_stretch_begin(const ResamplerState& state, SplineStretch& stretch, int32_t count) {
  stretch.held = state.count;
  stretch.count = count;
  std::copy(state.window, state.window + stretch.held, stretch.samples + (kSplineKept - stretch.held));
}

void spline_stretch_solve(SplineStretch& stretch, BatchPath path) {
  const int32_t emitting = stretch.emitting_count;
  if (emitting == 0) return;
  // Run r's window starts at `first` + r; rows 1..6 of the last emitting
  // run end one sample before the last sample of its window.
  const int32_t first = kSplineKept - stretch.held;
  const int32_t last_run = stretch.emitting[emitting - 1];
  spline_second_differences(path, stretch.samples, first + stretch.emitting[0] + 1, first + last_run + 7,
                            stretch.rhs);
  spline_solve_runs(path, stretch.rhs + first, stretch.emitting, emitting, stretch.m1, stretch.m2);
}

int32_t spline_stretch_push(ResamplerState& state, SplineStretch& stretch, int32_t end, BatchPath path) {
  const int32_t first_run = kSplineKept - stretch.held;  // index of the push that first runs
  const float* const first = stretch.samples + first_run;
  const int32_t room_needed = outputs_per_run_bound(state.step);
  const double step = state.step;
  float* out = static_cast<float*>(state.write_pos);
  const float* const out_end = static_cast<const float*>(state.write_end);

  path = resolve_batch_path(path);
  void (*const emit4)(const SplineStretch&, const int32_t*, float*) =
      step < 1.0                      ? nullptr
      : path == BatchPath::kAvx2 ? spline_emit4_avx2
      : path == BatchPath::kSse2 ? spline_emit4_sse2
                                      : nullptr;

  // Only the runs that emit do anything beyond storing their sample.
  int32_t i = end;
  int32_t e = stretch.next_emitting;
  while (e < stretch.emitting_count) {
    const int32_t run = stretch.emitting[e];
    const int32_t push = run + first_run;
    if (push >= end) break;
    if (out_end - out < room_needed) {
      i = push;
      break;
    }
    // Four runs at once when all four are due, each of them would find the
    // room it needs, and none is the stream's first run (the only one that
    // can start below 1 and emit twice at a step of 1 or more).
    if (emit4 != nullptr && e + 4 <= stretch.emitting_count && stretch.emitting[e + 3] + first_run < end &&
        out_end - out >= room_needed + 3 && stretch.run_position[run] >= 1.0f) {
      emit4(stretch, stretch.emitting + e, out);
      out += 4;
      e += 4;
      continue;
    }
    ++e;
    const float* const y = first + run;
    const float m1 = stretch.m1[run];
    const float m2 = stretch.m2[run];
    float position = stretch.run_position[run];
    // The room checked above holds every output of the run; the check here
    // only keeps any state from writing past the area.
    while (position < kSpan8Limit && out < out_end) {
      *out++ = to_single(span8_value_at(position, y, m1, m2));
      position = to_single(static_cast<double>(position) + step);
    }
  }
  stretch.next_emitting = e;

  state.write_pos = out;
  if (i > first_run) {
    const int32_t runs_done = i - first_run;
    state.position = runs_done < spline_stretch_runs(stretch) ? stretch.run_position[runs_done] : stretch.end_position;
    // After the last run: the eight samples it kept, and in the slot behind
    // them the sample it left there.
    const float* const kept = first + runs_done;
    std::copy(kept, kept + kSplineKept, state.window);
    state.window[kSplineKept] = kept[kSplineKept - 1];
    state.count = kSplineKept;
  } else {
    state.count = stretch.held + i;
    std::copy(first, first + state.count, state.window);
  }
  return i;
}

}  // namespace voxkiln
