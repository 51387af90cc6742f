// Set-up of the sample-rate converter.
#include <algorithm>

#include "resampler/bank_kernel.h"
#include "resampler/kernel_output.h"
#include "resampler/resampler.h"

namespace voxkiln {
namespace {

// The push of an inert converter (a rate of 0 or below): it stores nothing,
// so the window never fills and nothing is emitted.
void ignore_sample(ResamplerState&, float) {}

// Span of the Lagrange and spline kernels for the window parameter.
int32_t window_span(int32_t window) {
  if (window <= 7) return 8;
  return std::min<int32_t>(window, kMaxSpan);
}

}  // namespace

void resampler_setup(int32_t index, ResamplerState& state, std::span<float, kResampleOutSlots> out_area,
                     int32_t src_rate, int32_t dst_rate, int32_t window, int32_t stage_type) {
  if (index < 0 || index >= kKernelCount || kernel_table[index] == nullptr) return;

  const KernelFamily family = kernel_family(index);
  const bool uses_nodes = family == KernelFamily::kLagrange || family == KernelFamily::kSpline;
  state.span = uses_nodes ? window_span(window) : 1;

  // A zero or negative rate gives no meaningful step (a source rate of 0
  // would make it 0 and a run would never reach its limit).
  const bool rates_valid = src_rate > 0 && dst_rate > 0;
  state.push = rates_valid ? kernel_table[index] : ignore_sample;
  state.src_rate = src_rate;
  state.dst_rate = dst_rate;
  state.count = 0;
  state.write_pos = out_area.data();
  state.write_end = out_area.data() + out_area.size();
  state.position = 0.0f;
  state.step = rates_valid ? to_single(static_cast<double>(src_rate) / dst_rate) : 0.0f;
  // The filter-bank kernels' running values start a new stream from zero;
  // every other family leaves them as they are.
  if (family == KernelFamily::kFilterBank) clear_bank_delay(state);

  stage_filter_setup(state.stage, 0, stage_type, 1);
}

}  // namespace voxkiln
