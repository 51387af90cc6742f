/*
 * Looks up chips by name in kChipRows and works out their clock and divider. chip_timing() reports
 * a problem as message text, so its timing counts only when the returned string is empty.
 * ChipTiming then derives the rate from the two values.
 */
#include "chips/chip.h"

#include <cmath>

namespace voxkiln::chips {

std::optional<Chip> parse_chip(std::string_view name) {
  for (const ChipRow& r : kChipRows) {
    if (r.name == name) return r.chip;
  }
  return std::nullopt;
}

std::string chip_names_listed() {
  std::string text;
  for (size_t i = 0; i < kChipCount; ++i) {
    if (i > 0) text += i + 1 == kChipCount ? " or " : ", ";
    text += kChipRows[i].name;
  }
  return text;
}

int32_t ChipTiming::hz() const { return static_cast<int32_t>(std::lround(exact())); }

std::string chip_timing(Chip chip, std::optional<double> clock, std::optional<int32_t> divider,
                        std::optional<int32_t> wanted, ChipTiming& timing) {
  const ChipRow& r = row(chip);
  timing = {};
  if (r.dividers[0] == 0) {
    if (clock || divider) return "--clock and --pin7 set an MSM6295's rate, not the " + std::string(r.name) + "'s";
    return {};
  }
  if (clock && !r.clock_free) return "the " + std::string(r.name) + " runs at a fixed clock; --clock does not apply";
  if (divider && r.dividers[1] == 0) return "--pin7 applies to the MSM6295 only";
  timing.clock = clock.value_or(r.default_clock);
  if (divider) {
    if (*divider != r.dividers[0] && *divider != r.dividers[1]) {
      return "--pin7 takes " + std::to_string(r.dividers[0]) + " or " + std::to_string(r.dividers[1]);
    }
    timing.divider = *divider;
  } else {
    timing.divider = r.dividers[0];
    // With the default 1 MHz clock the dividers give about 7576 and 6061 Hz, so a wanted 6000
    // picks 165 and a wanted 7000 stays at 132. A tie keeps the default, as the comparison is
    // strict.
    if (wanted && r.dividers[1] != 0 &&
        std::abs(timing.clock / r.dividers[1] - *wanted) < std::abs(timing.clock / r.dividers[0] - *wanted)) {
      timing.divider = r.dividers[1];
    }
  }
  return {};
}

}  // namespace voxkiln::chips
