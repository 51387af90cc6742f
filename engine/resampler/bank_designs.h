// The designed low-passes of the filter-bank kernels, kept in the converter's
// state: a bank of eleven Chebyshev designs, one per range of source rates,
// designed for the state's destination rate on the first run that needs them
// and kept until a run sees another destination rate (a new set-up keeps
// them too).
#pragma once

#include <cstdint>

namespace voxkiln {

inline constexpr int kBankEntryCount = 11;
inline constexpr int kBankMaxSections = 3;
// `BankDesigns::design_rate` before the first design.
inline constexpr int32_t kBankNotDesigned = -1;

// The five coefficients of one designed section, rounded to single
// precision; the meaning of each is that of BiquadSection (prefilter.h).
struct BankSection {
  float fb1;
  float fb2;
  float b0;
  float b1;
  float b2;
};

struct BankDesigns {
  // The destination rate the bank was last designed for; kBankNotDesigned
  // until the first design.
  int32_t design_rate = kBankNotDesigned;
  // Designed sections of each entry for that rate: 0, 1 or 3.
  int32_t section_count[kBankEntryCount] = {};
  // Sections 0..section_count[e] - 1 of entry e hold its design.
  BankSection coeffs[kBankEntryCount][kBankMaxSections] = {};
};

}  // namespace voxkiln
