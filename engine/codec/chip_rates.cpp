/*
 * Reads rates as users write them and matches them against the chip's table. parse_rate() tries
 * names first, then whole hertz, then decimal fractions, and also accepts whole numbers that the
 * chip does not play. The other functions test such a number, find the nearest chip rate and word
 * the warning.
 */
#include "codec/chip_rates.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace voxkiln {
namespace {

// std::tolower is undefined for negative values other than EOF, hence the casts to unsigned char.
bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<int32_t> parse_rate(std::string_view text) {
  for (const ChipRate& rate : kChipRateTable) {
    if (same_text(text, rate.name)) return rate.hz;
  }
  const size_t point = text.find('.');
  if (point == std::string_view::npos) {
    // Whole hertz; more than nine digits is out of every range.
    if (!all_digits(text) || text.size() > 9) return std::nullopt;
    // With at most nine digits the largest value is 999999999, so from_chars can't overflow here.
    int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }
  // A fraction: one of the chip's exact rates, written to its hundredths at
  // least (5208.33 for 5208.333...); other fractions are no rate the tools
  // can hold.
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = text.substr(point + 1);
  if (!all_digits(whole) || !all_digits(fraction) || whole.size() > 9) return std::nullopt;
  // A whole number written with a fraction of zeros ("7813.0").
  if (fraction.find_first_not_of('0') == std::string_view::npos) return parse_rate(whole);
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  for (const ChipRate& rate : kChipRateTable) {
    const bool exact_in_text = rate.exact == value;
    // 5208.33 is about 0.0033 from the exact rate and gives 5208, while 5208.3 has too few
    // decimals and is refused. 7812.5 passes with one decimal because it equals the table's value
    // exactly.
    if (exact_in_text || (fraction.size() >= 2 && std::fabs(rate.exact - value) < 0.01)) return rate.hz;
  }
  return std::nullopt;
}

bool is_chip_rate(int32_t hz) {
  for (const int32_t rate : kChipRates) {
    if (rate == hz) return true;
  }
  return false;
}

int32_t nearest_chip_rate(int32_t hz) {
  int32_t nearest = kChipRates[0];
  for (const int32_t rate : kChipRates) {
    // Widened to 64 bits so that the subtraction can't overflow for extreme hz. On a tie the
    // earlier, higher rate stays: 13021 is 2604 from both 15625 and 10417 and gives 15625.
    if (std::abs(static_cast<int64_t>(rate) - hz) < std::abs(static_cast<int64_t>(nearest) - hz)) nearest = rate;
  }
  return nearest;
}

std::string chip_rates_help() {
  std::string rates;
  std::string names;
  for (const ChipRate& rate : kChipRateTable) {
    rates += (rates.empty() ? "" : ", ") + std::to_string(rate.hz);
    names += (names.empty() ? "" : ", ") + std::string(rate.name);
  }
  return rates + " (named " + names + ")";
}

std::string off_chip_rate_problem(int32_t hz) {
  if (is_chip_rate(hz)) return {};
  std::string rates;
  for (size_t i = 0; i < kChipRates.size(); ++i) {
    rates += (i == 0 ? "" : i + 1 == kChipRates.size() ? " or " : ", ") + std::to_string(kChipRates[i]);
  }
  return std::to_string(hz) + " Hz is not a rate the chip plays (" + rates + " Hz); the nearest is " +
         std::to_string(nearest_chip_rate(hz)) + " Hz";
}

}  // namespace voxkiln
