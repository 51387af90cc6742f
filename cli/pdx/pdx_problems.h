// A bank's problems on standard error, for list and extract: a damaged or
// hostile table may have one for each of thousands of entries, so the first
// ones are shown and the rest counted.
#pragma once

#include <string>

#include "pdx/bank_reader.h"

namespace voxkiln::cli {

inline constexpr size_t kShownBankProblems = 40;

// Prints "voxkiln: BANK: problem" for each problem, up to the limit, then
// how many more there were.
void print_bank_problems(const std::string& bank, const pdx::BankReading& reading);

}  // namespace voxkiln::cli
