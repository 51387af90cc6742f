// The two halves of a split two-section cascade.
#include "pipeline/cascade_split.h"

#include <limits>

#include "pipeline/pipeline.h"
#include "pipeline/stretch.h"
#include "prefilter/cascade_lanes.h"
#include "support/simd.h"

namespace voxkiln {
namespace {

// One section in locals over the stretch; `out[i]` takes its output for
// in(i).
template <class Input, class Output, class Companion>
void run_section(PreFilterCascade& cascade, int j, int32_t count, Input in, Output out, Companion& companion) {
  const BiquadSection section = cascade.sections[j];
  float w = cascade.w[j];
  float w1 = cascade.w1[j];
  float w2 = cascade.w2[j];
  Companion local = companion;
  float y = cascade.x[j + 1];
  for (int32_t i = 0; i < count; ++i) {
    local.next();
    y = section_step(section, in(i), w, w1, w2);
    out(i, y);
  }
  companion = local;
  cascade.w[j] = w;
  cascade.w1[j] = w1;
  cascade.w2[j] = w2;
  cascade.x[j + 1] = y;
}

// truncate_toward_zero without its branches in the common case: the SSE2
// conversion is exact inside the int32 range and gives INT32_MIN for
// everything else, which then takes the full rule.
inline int32_t truncate_in_range(float value) {
#if VOXKILN_SSE2
  const int32_t t = _mm_cvttss_si32(_mm_set_ss(value));
  if (t != std::numeric_limits<int32_t>::min()) return t;
#endif
  return truncate_toward_zero(value);
}

// The truncation waits for the whole stretch, off the section's chain.
template <class Companion>
void second_section(PreFilterCascade& cascade, float* between, int32_t count, int32_t* samples,
                    Companion& companion) {
  run_section(
      cascade, 1, count, [between](int32_t i) { return between[i]; },
      [between](int32_t i, float y) { between[i] = y; }, companion);
#if VOXKILN_SSE2
  cascade_detail::truncate_outputs(between, count, samples);
#else
  for (int32_t i = 0; i < count; ++i) samples[i] = truncate_toward_zero(between[i]);
#endif
}

template <class Companion>
void second_section_to_input(PreFilterCascade& cascade, const float* between, int32_t count, float volume,
                             float* input, Companion& companion) {
  run_section(
      cascade, 1, count, [between](int32_t i) { return between[i]; },
      [input, volume](int32_t i, float y) { input[i] = apply_volume(truncate_in_range(y), volume); }, companion);
}

}  // namespace

void run_first_section(PreFilterCascade& cascade, const int16_t* src, int32_t count, float* between) {
  NoCompanion none;
  run_section(
      cascade, 0, count,
      [src](int32_t i) { return src[i] == 0 ? kZeroInputStandIn : static_cast<float>(src[i]); },
      [between](int32_t i, float y) { between[i] = y; }, none);
  cascade.x[0] = src[count - 1] == 0 ? kZeroInputStandIn : static_cast<float>(src[count - 1]);
}

void run_second_section(PreFilterCascade& cascade, float* between, int32_t count, int32_t* samples,
                        SplinePlan* plan) {
  if (plan != nullptr) {
    second_section(cascade, between, count, samples, *plan);
  } else {
    NoCompanion none;
    second_section(cascade, between, count, samples, none);
  }
}

void run_second_section(PreFilterCascade& cascade, const float* between, int32_t count, float volume,
                        float* input, SplinePlan* plan) {
  if (plan != nullptr) {
    second_section_to_input(cascade, between, count, volume, input, *plan);
  } else {
    NoCompanion none;
    second_section_to_input(cascade, between, count, volume, input, none);
  }
}

}  // namespace voxkiln
