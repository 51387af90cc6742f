// The filter-bank kernels' window operation and push operations.
#include <algorithm>

#include "resampler/bank_kernel.h"
#include "prefilter/prefilter.h"
#include "resampler/kernel_contract.h"

namespace voxkiln {
namespace {

// Limit and slide are both the run's argument (1.0), one sample is kept.
constexpr KernelShape kFilterBankShape{0.0, 0.0, 1};

// The 16-bit slot wraps instead of limiting; the float slot is the value.
struct BankInt16Output {
  using Slot = int16_t;
  static Slot make(StageFilter&, double v) { return round_and_wrap_to_int16(to_single(v)); }
};

using BankFloatOutput = FloatOutput;

// The held sample through sections 0..n-1 of `entry`, one output's worth:
// the running values in `delay` carry over from output to output and from
// run to run. Returns the last section's output, x[n].
float bank_filter_step(const BankSection* sections, int32_t n, float held, float* delay) {
  float* const x = delay + kBankDelayX;
  x[0] = held;
  for (int32_t j = 0; j < n; ++j) {
    const BankSection& c = sections[j];
    x[j + 1] = section_step(c.fb1, c.fb2, c.b0, c.b1, c.b2, x[j], delay[kBankDelayW + j],
                            delay[kBankDelayW1 + j], delay[kBankDelayW2 + j]);
  }
  return x[n];
}

// The window operation: every output of the run filters window[0], or, when
// no design applies, interpolates between window[0] and window[1].
template <class Output>
void bank_run(ResamplerState& state, float limit) {
  BankDesigns& bank = state.bank;
  if (bank.design_rate != state.dst_rate) {
    design_bank(bank, static_cast<float>(state.dst_rate));
    bank.design_rate = state.dst_rate;
  }

  const float* y = state.window;
  const int entry = bank_select(bank, state.src_rate);
  if (entry == kNoBankEntry) {
    // Positions below 1.0 only, so the interval is always the first one.
    emit_and_slide<kFilterBankShape, Output>(state, limit, [y](float p) {
      return static_cast<double>(to_single(static_cast<double>(y[0]) +
                                           static_cast<double>(p) * (static_cast<double>(y[1]) - y[0])));
    });
    return;
  }

  const int32_t n = std::clamp<int32_t>(bank.section_count[entry], 0, kBankMaxSections);
  const BankSection* const sections = bank.coeffs[entry];
  const float held = y[0];
  float* const delay = state.bank_delay;
  emit_and_slide<kFilterBankShape, Output>(state, limit, [sections, n, held, delay](float) {
    return static_cast<double>(bank_filter_step(sections, n, held, delay));
  });
}

}  // namespace

int bank_select(const BankDesigns& bank, int32_t src_rate) {
  for (int k = 0; k < kBankEntryCount; ++k) {
    if (kBankEntries[k].min_rate > src_rate) continue;
    const int e = std::max(k, kBankFirstSelectable);
    return bank.section_count[e] > 0 ? e : kNoBankEntry;
  }
  return kNoBankEntry;
}

void clear_bank_delay(ResamplerState& state) {
  float* const delay = state.bank_delay;
  std::fill(delay + kBankDelayX, delay + kBankDelayCells, 0.0f);
  for (int j = 0; j < kBankMaxSections; ++j) {
    delay[kBankDelayW + j] = 0.0f;
    delay[kBankDelayW1 + j] = 0.0f;
    delay[kBankDelayW2 + j] = 0.0f;
  }
}

void push_bank_int16(ResamplerState& state, float sample) { kernel_push<bank_run<BankInt16Output>>(state, sample); }

void push_bank_float(ResamplerState& state, float sample) { kernel_push<bank_run<BankFloatOutput>>(state, sample); }

}  // namespace voxkiln
