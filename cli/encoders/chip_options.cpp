/*
 * Turns the --chip, --clock and --pin7 values into a chip with its timing, then bends best mode's
 * settings to that chip. The parser fills ChipOptions, resolve_chip writes a ChipChoice from it,
 * and fit_encoder_to_chip reads that choice, so the three steps run in this order. Errors come
 * back as strings, empty for success; just the replaced rate is printed, as a warning.
 */
#include "cli/encoders/chip_options.h"

#include <cstdio>

#include <CLI/CLI.hpp>

#include "cli/batch/console.h"
#include "cli/option_checks.h"

namespace voxkiln::cli {

// The parser keeps references to the fields of options, so options must outlive the parse. The
// accepted names come from kChipRows, while the help text spells the chips out by hand and has to
// be kept in step with that table.
void add_chip_options(CLI::App& command, ChipOptions& options, const std::string& what) {
  std::vector<std::string> names;
  for (const chips::ChipRow& r : chips::kChipRows) names.emplace_back(r.name);
  command
      .add_option("--chip", options.chip,
                  "The chip the ADPCM " + what +
                      ": msm6258 (the X68000's, low nibble first), msm6295 (arcade boards: the chip's "
                      "deltas, high nibble first, clock / 132 or / 165) or ym2610-adpcma (the Neo Geo's "
                      "ADPCM-A: deltas computed once, an accumulator that wraps, high nibble first, "
                      "8 MHz / 432 = 18519 Hz). For the last two the rate follows from the chip: -r picks "
                      "the nearest it plays")
      ->type_name("CHIP")
      ->capture_default_str()
      ->check(one_of(names, "a chip"));
  command.add_option("--clock", options.clock, "The MSM6295's clock in Hz (default 1000000)")
      ->type_name("HZ")
      ->check(CLI::Range(100'000.0, 10'000'000.0));
  command
      .add_option("--pin7", options.pin7,
                  "The MSM6295's divider, as its pin 7 sets it: 132 (high) or 165 (low); by default the "
                  "one nearest -r, else 132")
      ->type_name("132|165")
      ->check(CLI::IsMember({132, 165}));
}

// choice.chip is set before the timing is worked out, so use choice only after an empty string has
// come back.
std::string resolve_chip(const ChipOptions& options, std::optional<int32_t> wanted, ChipChoice& choice) {
  const std::optional<chips::Chip> chip = chips::parse_chip(options.chip);
  if (!chip) return "--chip: no chip " + options.chip + " (chips: " + chips::chip_names_listed() + ")";
  choice.chip = *chip;
  return chips::chip_timing(*chip, options.clock, options.pin7, wanted, choice.timing);
}

std::string fit_encoder_to_chip(const ChipChoice& choice, bool rate_given, const std::string& where,
                                EncoderOptions& options) {
  // The MSM6258 returns before the mode and model checks, so its options stay as the user gave
  // them.
  if (choice.chip == chips::Chip::kMsm6258) return {};
  const chips::ChipRow& chip = choice.row();
  const std::string name(chip.name);
  if (options.mode != kBestModeName) return "--chip " + name + ": only best mode encodes for it, not --mode " + options.mode;
  if (options.settings.best.model != models::DecoderModel::kChip) {
    return "--model chooses among the MSM6258's players; the " + name + " has its own decoder";
  }
  if (options.settings.best.use_clamp && !models::saturates(chip.decoder)) {
    return "--use-clamp: the " + name + "'s accumulator wraps where a clamp would hold it; no code may lean on it";
  }
  // The clock alone can move the rate far: 100000 Hz / 165 is about 606 Hz, 10000000 Hz / 132
  // about 75758 Hz.
  const int32_t hz = choice.timing.hz();
  if (hz < kMinRate || hz > kMaxRate) {
    return "--clock: " + timing_text(choice) + " lies outside " + std::to_string(kMinRate) + " to " +
           std::to_string(kMaxRate) + " Hz";
  }
  // The wanted rate only selects a divider. With 8000 asked for at 1000000 Hz, / 132 gives 7576
  // and / 165 gives 6061, so 7576 replaces it.
  if (rate_given && options.settings.rate != hz) {
    Console::get().error(file_message(where, "warning: " + std::to_string(options.settings.rate) +
                                                 " Hz is not a rate of the chip; encoding at " + timing_text(choice)));
  }
  options.settings.rate = hz;
  options.settings.best.model = chip.decoder;
  return {};
}

std::string timing_text(const ChipChoice& choice) {
  char text[96];
  std::snprintf(text, sizeof text, "%d Hz (the %s at %.0f Hz / %d)", choice.timing.hz(),
                std::string(choice.row().name).c_str(), choice.timing.clock, choice.timing.divider);
  return text;
}

}  // namespace voxkiln::cli
