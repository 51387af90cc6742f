// The integer stage routines: int32 samples in and out, int32 cells except
// where a slot keeps floats (the second ring of slot 10, the delay line of
// slot 16, the shaper's parameters) or doubles (slot 19).
//
// Integer sums and products are 32-bit; divisions truncate toward zero and
// `>>` floors. Where a routine goes through floating point it works in double
// and brings the result back with the rounding its slot names.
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

int32_t pass_through(StageFilter&, int32_t x) { return x; }

// The 32-bit sum of the previous n ring values, oldest first.
int32_t ring_sum(const StageCell* ring, int32_t index, int32_t n) {
  int32_t sum = 0;
  for (int32_t k = 0; k < n; ++k) sum = wrap_add(sum, load_int(ring[ring_cell(index, n, k)]));
  return sum;
}

// Slot 7: the mean of the previous `length` inputs; the current input shows
// only in the next output.
int32_t moving_mean(StageFilter& f, int32_t x) {
  const int32_t n = f.length;
  const int32_t i = f.ring_index & kStageRingMask;
  const int32_t y = round_via_float(static_cast<double>(ring_sum(f.cells, i, n)) / n);
  store_int(f.cells[i], x);
  f.ring_index = ring_next(i);
  return y;
}

// Slot 8: as slot 7, but each cell averages the new input with the value it
// held eight calls earlier.
int32_t comb_mean(StageFilter& f, int32_t x) {
  const int32_t n = f.length;
  const int32_t i = f.ring_index & kStageRingMask;
  const int32_t y = round_via_float(static_cast<double>(ring_sum(f.cells, i, n)) / n);
  store_int(f.cells[i], average(load_int(f.cells[i]), x));
  f.ring_index = ring_next(i);
  return y;
}

// Slot 9: the previous `length` inputs times `weights`, oldest first.
int32_t weighted_sum(StageFilter& f, int32_t x) {
  const int32_t n = f.length;
  const int32_t i = f.ring_index & kStageRingMask;
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) sum += static_cast<double>(load_int(f.cells[ring_cell(i, n, k)])) * f.weights[k];
  store_int(f.cells[i], x);
  f.ring_index = ring_next(i);
  return round_via_float(sum);
}

// Slot 10: the residual (weighted sum of the previous `length2` inputs less
// the input) scaled by 0.4, clamped to 16 bits, then smoothed by slot 4. The
// second ring keeps the inputs as floats.
int32_t residual(StageFilter& f, int32_t x) {
  const int32_t n = f.length2;
  const int32_t i = f.ring_index2 & kStageRingMask;
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) sum += static_cast<double>(load_float(f.cells2[ring_cell(i, n, k)])) * f.weights2[k];
  const double r = (sum - x) * 0.4;
  store_float(f.cells2[i], to_single(x));
  f.ring_index2 = ring_next(i);
  return averager4(f, round_via_float(clamp_double(r, -32768.0, 32767.0)));
}

// Slots 11..13: (a x + b s0) / divisor, truncated toward zero; s0 = x.
template <int32_t A, int32_t B, int32_t Divisor>
int32_t mix(StageFilter& f, int32_t x) {
  const int32_t s0 = load_int(f.cells[kStageS0]);
  store_int(f.cells[kStageS0], x);
  return div_toward_zero(wrap_add(wrap_mul(A, x), wrap_mul(B, s0)), Divisor);
}

// v + 2D - (D >> 2): the high-pass added with the weight 1.75, its quarter
// taken by a floor shift.
int32_t highpass_weighted(int32_t v, int32_t d) { return wrap_sub(wrap_add(v, wrap_mul(2, d)), shift_floor(d, 2)); }

// Slot 14: emphasis with the seven-tap low-pass. The high-pass D has the pole
// 415/512; the previous seven inputs are int32 cells of `cells2`.
int32_t emphasis_seven_tap(StageFilter& f, int32_t x) {
  StageCell* inputs = f.cells2;
  const int32_t previous = load_int(f.cells[kStagePrevious]);
  const int32_t d = div_toward_zero(
      wrap_add(wrap_mul(512, wrap_sub(x, previous)), wrap_mul(415, load_int(f.cells[kStageHighpass]))), 512);
  store_int(f.cells[kStageHighpass], d);
  store_int(f.cells[kStagePrevious], x);

  double acc = x;
  for (int j = 0; j < kStageSevenTapCount; ++j) acc += stage_seven_taps[j] * load_int(inputs[j]);
  const int32_t low = truncate_toward_zero(acc);
  std::memmove(inputs + 1, inputs, (kStageSevenTapCount - 1) * sizeof(StageCell));
  store_int(inputs[0], x);

  const int32_t v = shift_floor(wrap_mul(348, highpass_weighted(low, d)), 9);
  return averager5(f, v);
}

// Slot 15: emphasis with the high-pass pole 505/512, then slot 6.
int32_t emphasis(StageFilter& f, int32_t x) {
  const int32_t previous = load_int(f.cells[kStagePrevious]);
  const int32_t d = div_toward_zero(
      wrap_sub(wrap_add(wrap_mul(505, load_int(f.cells[kStageHighpass])), wrap_mul(512, x)), wrap_mul(512, previous)),
      512);
  store_int(f.cells[kStageHighpass], d);
  store_int(f.cells[kStagePrevious], x);
  return averager6(f, div_toward_zero(highpass_weighted(x, d), 2));
}

// Slot 16: the input plus the 65-tap FIR of the previous 65 inputs (floats).
int32_t fir65(StageFilter& f, int32_t x) {
  StageCell* z = f.cells2;
  double acc = x;
  for (int j = 0; j < kStageFir65TapCount; ++j) acc += static_cast<double>(stage_fir65_taps[j]) * load_float(z[j]);
  std::memmove(z + 1, z, (kStageFir65TapCount - 1) * sizeof(StageCell));
  store_float(z[0], to_single(x));
  return round_via_float(acc);
}

// A Q15 coefficient times a state value: the 32-bit product shifted right by
// 15, rounding toward minus infinity.
int32_t q15_product(int16_t coefficient, int32_t v) { return shift_floor(wrap_mul(coefficient, v), 15); }

// Slot 17: four second-order sections in a chain; coefficients are Q15 int16
// values packed from the first byte of cell 33, five per section.
int32_t cascade(StageFilter& f, int32_t x) {
  StageCell* c = f.cells;
  store_int(c[kStageCascadeChain], x);
  for (int k = 0; k < kStageCascadeSectionsRun; ++k) {
    int16_t q[kStageCascadeCoefficientsPerSection];
    for (int j = 0; j < kStageCascadeCoefficientsPerSection; ++j) {
      q[j] = load_packed_int16(c, kStageCascadeCoefficients, kStageCascadeCoefficientsPerSection * k + j);
    }
    const int32_t u = load_int(c[kStageCascadeChain + k]);
    const int32_t w1 = load_int(c[kStageCascadeW1 + k]);
    const int32_t w2 = load_int(c[kStageCascadeW2 + k]);
    const int32_t w = wrap_add(wrap_add(u, q15_product(q[0], w1)), q15_product(q[1], w2));
    store_int(c[kStageCascadeW + k], w);
    store_int(c[kStageCascadeChain + k + 1],
              wrap_add(wrap_add(q15_product(q[2], w), q15_product(q[3], w1)), q15_product(q[4], w2)));
    store_int(c[kStageCascadeW2 + k], w1);
    store_int(c[kStageCascadeW1 + k], w);
  }
  return load_int(c[kStageCascadeChain + kStageCascadeSectionsRun]);
}

// Slot 18: sin(x / S) * pi/2 * A; pi/2 stands outside the sine, so the curve
// rises monotonically over the 16-bit range.
int32_t sine_shaper(StageFilter& f, int32_t x) {
  const double scale = load_float(f.cells2[kStageShaperScale]);
  const double amplitude = load_float(f.cells2[kStageShaperAmplitude]);
  return clamp_int(round_via_float(portable_sin(x / scale) * kHalfPi * amplitude), -32768, 32767);
}

// Slot 19: r = (b x + c d) e with d the previous input, clamped to
// -32767..32767 and rounded straight from the double.
int32_t first_order(StageFilter& f, int32_t x) {
  const double b = load_double(f.cells, kStageSectionB);
  const double c = load_double(f.cells, kStageSectionC);
  const double e = load_double(f.cells, kStageSectionE);
  const double d = load_double(f.cells, kStageSectionD);
  const double r = (b * x + c * d) * e;
  store_double(f.cells, kStageSectionD, x);
  return round_half_even(clamp_double(r, -32767.0, 32767.0));
}

}  // namespace

constinit const std::array<StageIntRoutine, kStageSlotCount> stage_int_routines = {
    pass_through,       averager1<int32_t>, averager2<int32_t>, averager3<int32_t>, averager4<int32_t>,
    averager5<int32_t>, averager6<int32_t>, moving_mean,        comb_mean,          weighted_sum,
    residual,           mix<5, 3, 8>,       mix<3, 1, 4>,       mix<7, 1, 8>,       emphasis_seven_tap,
    emphasis,           fir65,              cascade,            sine_shaper,        first_order};

}  // namespace voxkiln
