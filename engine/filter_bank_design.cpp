// The bank of eleven low-pass designs and their design for a destination rate.
#include "filter_bank.h"
#include "filters.h"
#include "kernel_output.h"
#include "platform/fp_control.h"

namespace voxkiln {

FilterBankEntry filter_bank[kBankEntryCount] = {
    {48000, 0, 48000}, {44100, 0, 44100}, {32000, 0, 31200}, {24000, 0, 23400},
    {22050, 0, 21498}, {16000, 0, 15600}, {15600, 0, 6800},  {10400, 0, 6800},
    {7800, 0, 6800},   {5200, 0, 6800},   {3900, 0, 6800},
};

BankSection bank_coeffs[kBankEntryCount][kBankMaxSections] = {};

int32_t bank_design_rate = kBankNotDesigned;

namespace {

constexpr double kBankRippleDb = 0.05;
constexpr int32_t kThreeSectionMinRate = 16000;

// Designs entry `e` at `rate` Hz; returns the number of sections it holds.
int32_t design_entry(int e, double rate) {
  const FilterBankEntry& entry = filter_bank[e];
  if (!(static_cast<double>(entry.min_rate) < rate)) return 0;
  const int32_t sections = entry.min_rate >= kThreeSectionMinRate ? 3 : 1;

  FilterDesign design{};
  design.sign = kLowpassSign;
  design.family = kFamilyChebyshev;
  design.ripple_db = kBankRippleDb;
  design_filter(design, 2 * sections, rate, static_cast<double>(entry.edge_rate) * 0.5);
  // A refused design leaves the coefficients undefined: the entry then has
  // no sections and a run that selects it interpolates linearly.
  if (!design.valid) return 0;

  for (int32_t j = 0; j < sections; ++j) {
    bank_coeffs[e][j] = BankSection{to_single(design.fb1[j]), to_single(design.fb2[j]),
                                    to_single(design.b0[j]), to_single(design.b1[j]),
                                    to_single(design.b2[j])};
  }
  return sections;
}

}  // namespace

void design_bank(float dst_rate) {
  const FpNearestFullPrecision full_precision;
  for (int e = 0; e < kBankEntryCount; ++e) {
    filter_bank[e].section_count = design_entry(e, static_cast<double>(dst_rate));
  }
}

}  // namespace voxkiln
