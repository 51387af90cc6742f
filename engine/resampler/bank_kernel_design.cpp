// The bank of eleven low-pass designs and their design for a destination rate.
#include "resampler/bank_kernel.h"
#include "prefilter/prefilter.h"
#include "resampler/kernel_output.h"
#include "support/fp_control.h"

namespace voxkiln {

namespace {

constexpr double kBankRippleDb = 0.05;
constexpr int32_t kThreeSectionMinRate = 16000;

// Designs entry `e` at `rate` Hz into `coeffs`; returns the number of
// sections it holds.
int32_t design_entry(int e, double rate, BankSection (&coeffs)[kBankMaxSections]) {
  const BankEntry& entry = kBankEntries[e];
  if (!(static_cast<double>(entry.min_rate) < rate)) return 0;
  const int32_t sections = entry.min_rate >= kThreeSectionMinRate ? 3 : 1;

  FilterDesign design{};
  design.sign = kLowpassSign;
  design.family = FilterFamily::kChebyshev;
  design.ripple_db = kBankRippleDb;
  design_filter(design, 2 * sections, rate, static_cast<double>(entry.edge_rate) * 0.5);
  // A refused design leaves the coefficients undefined: the entry then has
  // no sections and a run that selects it interpolates linearly.
  if (!design.valid) return 0;

  for (int32_t j = 0; j < sections; ++j) {
    coeffs[j] = BankSection{to_single(design.fb1[j]), to_single(design.fb2[j]), to_single(design.b0[j]),
                            to_single(design.b1[j]), to_single(design.b2[j])};
  }
  return sections;
}

}  // namespace

void design_bank(BankDesigns& bank, float dst_rate) {
  const FpNearestFullPrecision full_precision;
  for (int e = 0; e < kBankEntryCount; ++e) {
    bank.section_count[e] = design_entry(e, static_cast<double>(dst_rate), bank.coeffs[e]);
  }
}

}  // namespace voxkiln
