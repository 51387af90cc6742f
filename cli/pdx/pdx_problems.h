// A bank's problems on standard error, for list and extract: a damaged or
// hostile table may have one for each of thousands of entries, so the first
// ones are shown and the rest counted.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pdx/bank_reader.h"

namespace voxkiln::cli {

inline constexpr size_t kShownBankProblems = 40;

// When the file read as a bank is none (pdx/bank_identity.h), prints what it
// is ("voxkiln: kick.wav: is a WAVE sound file, not a PDX bank") and returns
// false; the caller then reads nothing more of it and writes nothing.
bool check_is_bank(const std::string& bank, std::span<const uint8_t> head, uint64_t file_bytes,
                   const pdx::BankReading& reading);

// Prints "voxkiln: BANK: problem" for each problem, up to the limit, then
// how many more there were.
void print_bank_problems(const std::string& bank, const pdx::BankReading& reading);

}  // namespace voxkiln::cli
