// The MSM6258's sample rates on the X68000, in whole hertz as they are
// usually written (15625 Hz and its divisions by 1.5, 2, 3 and 4), their
// exact values (the 8 MHz and 4 MHz clocks divided by 512, 768 or 1024),
// short names for them, and how a rate the user writes is read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace voxkiln {

inline constexpr std::array<int32_t, 5> kChipRates = {15625, 10417, 7813, 5208, 3906};
// The default rate of every encoder: the chip's highest.
inline constexpr int32_t kDefaultChipRate = kChipRates[0];

struct ChipRate {
  int32_t hz;        // as the tools write it
  double exact;      // clock / divider
  const char* name;  // what -r and a list's rate= also take
};

// In the order of kChipRates.
inline constexpr std::array<ChipRate, 5> kChipRateTable = {{
    {15625, 8e6 / 512, "15.6k"},
    {10417, 8e6 / 768, "10.4k"},
    {7813, 8e6 / 1024, "7.8k"},
    {5208, 4e6 / 768, "5.2k"},
    {3906, 4e6 / 1024, "3.9k"},
}};

// A rate as a user writes it: a whole number of hertz ("7813", "44100"), a
// chip rate's exact value to at least two decimals ("7812.5", "5208.33",
// "10416.667"), or its name ("7.8k", case aside). The chip's rates come back
// as their whole-hertz values; anything else is nullopt (range checks are
// the caller's).
std::optional<int32_t> parse_rate(std::string_view text);

bool is_chip_rate(int32_t hz);

// The chip's rate closest to hz.
int32_t nearest_chip_rate(int32_t hz);

// The chip's rates for a help text: "15625, 10417, 7813, 5208, 3906
// (named 15.6k, 10.4k, 7.8k, 5.2k, 3.9k)".
std::string chip_rates_help();

// Empty when the chip plays hz, else the warning for it: "8000 Hz is not a
// rate the chip plays (15625, 10417, 7813, 5208 or 3906 Hz); the nearest is
// 7813 Hz".
std::string off_chip_rate_problem(int32_t hz);

}  // namespace voxkiln
