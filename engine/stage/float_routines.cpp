// The float stage routines: float samples in and out, float cells (slot 19:
// doubles). Every value a routine keeps, in a cell or as a named step of its
// formula, is single precision; the arithmetic between is double.
#include <cmath>
#include <cstring>

#include "math/portable_math.h"
#include "stage/stage.h"
#include "stage/averagers.h"
#include "stage/stage_numeric.h"

namespace voxkiln {
namespace {

using namespace stage_numeric;
using namespace stage_averagers;

constexpr double kHalfPi = 1.5707963267948966;

float pass_through(StageFilter&, float x) { return x; }

// The sum of the previous n ring values, oldest first, in double.
double ring_sum(const StageCell* ring, int32_t index, int32_t n) {
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) sum += load_float(ring[ring_cell(index, n, k)]);
  return sum;
}

// The previous n ring values times `weights`, oldest first, in double.
double ring_weighted_sum(const StageCell* ring, int32_t index, int32_t n, const float* weights) {
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) sum += static_cast<double>(load_float(ring[ring_cell(index, n, k)])) * weights[k];
  return sum;
}

// Slot 7: the ring keeps the inputs already divided by `length`, so the mean
// is their plain sum; the current input shows only in the next output.
float moving_mean(StageFilter& f, float x) {
  const int32_t n = f.length;
  const int32_t i = f.ring_index & kStageRingMask;
  const float y = to_single(ring_sum(f.cells, i, n));
  store_float(f.cells[i], to_single(static_cast<double>(x) / n));
  f.ring_index = ring_next(i);
  return y;
}

// Slot 8: as slot 7, but each cell averages the new (divided) input with the
// value it held eight calls earlier.
float comb_mean(StageFilter& f, float x) {
  const int32_t n = f.length;
  const int32_t i = f.ring_index & kStageRingMask;
  const float y = to_single(ring_sum(f.cells, i, n));
  store_float(f.cells[i], to_single((static_cast<double>(x) / n + load_float(f.cells[i])) * 0.5));
  f.ring_index = ring_next(i);
  return y;
}

// Slot 9: the previous `length` inputs times `weights`, oldest first.
float weighted_sum(StageFilter& f, float x) {
  const int32_t i = f.ring_index & kStageRingMask;
  const float y = to_single(ring_weighted_sum(f.cells, i, f.length, f.weights));
  store_float(f.cells[i], x);
  f.ring_index = ring_next(i);
  return y;
}

// Slot 10: the weighted sum of the previous `length` inputs (slot 9's sum).
// Every input also enters the second ring, which keeps its index running but
// adds nothing to the output: the residual weights belong to the integer
// variant's prediction, and this variant stays a unity-gain low-pass.
float weighted_sum_two_rings(StageFilter& f, float x) {
  const int32_t i = f.ring_index & kStageRingMask;
  const int32_t i2 = f.ring_index2 & kStageRingMask;
  const float y = to_single(ring_weighted_sum(f.cells, i, f.length, f.weights));
  store_float(f.cells[i], x);
  f.ring_index = ring_next(i);
  store_float(f.cells2[i2], x);
  f.ring_index2 = ring_next(i2);
  return y;
}

// Slots 11..13: (a x + b s0) / divisor as a product with the exact power of
// two 1 / divisor; s0 = x.
template <int A, int B, int Divisor>
float mix(StageFilter& f, float x) {
  const double s0 = load_float(f.cells[kStageS0]);
  store_float(f.cells[kStageS0], x);
  return to_single((A * static_cast<double>(x) + B * s0) * (1.0 / Divisor));
}

// The high-pass D: (x - P) + pole * D, kept as a float.
float highpass(StageFilter& f, float x, double pole) {
  const float d =
      to_single((static_cast<double>(x) - load_float(f.cells[kStagePrevious])) + pole * load_float(f.cells[kStageHighpass]));
  store_float(f.cells[kStageHighpass], d);
  store_float(f.cells[kStagePrevious], x);
  return d;
}

// Slot 14: emphasis with the seven-tap low-pass; the high-pass has the pole
// 415/512 and the weight 1.8, the final scale is 0.68.
float emphasis_seven_tap(StageFilter& f, float x) {
  StageCell* inputs = f.cells2;
  const float d = highpass(f, x, 0.810546875);
  double acc = x;
  for (int j = 0; j < kStageSevenTapCount; ++j) acc += stage_seven_taps[j] * load_float(inputs[j]);
  const float v = to_single((acc + 1.8 * d) * 0.68);
  std::memmove(inputs + 1, inputs, (kStageSevenTapCount - 1) * sizeof(StageCell));
  store_float(inputs[0], x);
  return averager5(f, v);
}

// Slot 15: emphasis with the high-pass pole 505/512 and weight 1.75, then
// slot 6.
float emphasis(StageFilter& f, float x) {
  const float d = highpass(f, x, 0.986328125);
  const float v = to_single((1.75 * d + x) * 0.5);
  return averager6(f, v);
}

// Slot 16: the input plus the 65-tap FIR of the previous 65 inputs.
float fir65(StageFilter& f, float x) {
  StageCell* z = f.cells2;
  double acc = x;
  for (int j = 0; j < kStageFir65TapCount; ++j) acc += static_cast<double>(stage_fir65_taps[j]) * load_float(z[j]);
  std::memmove(z + 1, z, (kStageFir65TapCount - 1) * sizeof(StageCell));
  store_float(z[0], x);
  return to_single(acc);
}

// Slot 17: four second-order sections in a chain; section k's coefficients
// are the floats in cells 33 + 5k .. 37 + 5k.
float cascade(StageFilter& f, float x) {
  StageCell* c = f.cells;
  store_float(c[kStageCascadeChain], x);
  for (int k = 0; k < kStageCascadeSectionsRun; ++k) {
    const StageCell* q = c + kStageCascadeCoefficients + kStageCascadeCoefficientsPerSection * k;
    const double u = load_float(c[kStageCascadeChain + k]);
    const float w1 = load_float(c[kStageCascadeW1 + k]);
    const float w2 = load_float(c[kStageCascadeW2 + k]);
    const float w = to_single(u + static_cast<double>(load_float(q[0])) * w1 + static_cast<double>(load_float(q[1])) * w2);
    store_float(c[kStageCascadeW + k], w);
    store_float(c[kStageCascadeChain + k + 1],
                to_single(static_cast<double>(load_float(q[2])) * w + static_cast<double>(load_float(q[3])) * w1 +
                          static_cast<double>(load_float(q[4])) * w2));
    store_float(c[kStageCascadeW2 + k], w1);
    store_float(c[kStageCascadeW1 + k], w);
  }
  return load_float(c[kStageCascadeChain + kStageCascadeSectionsRun]);
}

// Slot 18: sin(x / S * pi/2) * A; pi/2 stands inside the sine, so the curve
// peaks at A where |x| = S and falls back beyond.
float sine_shaper(StageFilter& f, float x) {
  const double scale = load_float(f.cells2[kStageShaperScale]);
  const double amplitude = load_float(f.cells2[kStageShaperAmplitude]);
  return to_single(clamp_double(portable_sin(x / scale * kHalfPi) * amplitude, -32768.0, 32767.0));
}

// Slot 19: r = (b x + c d) e with d the previous input, clamped to
// -32767..32767.
float first_order(StageFilter& f, float x) {
  const double b = load_double(f.cells, kStageSectionB);
  const double c = load_double(f.cells, kStageSectionC);
  const double e = load_double(f.cells, kStageSectionE);
  const double d = load_double(f.cells, kStageSectionD);
  const double r = (b * x + c * d) * e;
  store_double(f.cells, kStageSectionD, x);
  return to_single(clamp_double(r, -32767.0, 32767.0));
}

}  // namespace

constinit const std::array<StageFloatRoutine, kStageSlotCount> stage_float_routines = {
    pass_through,     averager1<float>, averager2<float>, averager3<float>, averager4<float>,
    averager5<float>, averager6<float>, moving_mean,      comb_mean,        weighted_sum,
    weighted_sum_two_rings, mix<5, 3, 8>, mix<3, 1, 4>,   mix<7, 1, 8>,     emphasis_seven_tap,
    emphasis,         fir65,            cascade,          sine_shaper,      first_order};

}  // namespace voxkiln
