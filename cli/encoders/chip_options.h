// --chip, --clock and --pin7: which chip of the ADPCM family a command
// writes or reads for (chips/chip.h), and its timing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "chips/chip.h"
#include "cli/encoders/encode_options.h"

namespace CLI {
class App;
}  // namespace CLI

namespace voxkiln::cli {

struct ChipOptions {
  std::string chip{chips::row(chips::Chip::kMsm6258).name};
  std::optional<double> clock;    // --clock HZ
  std::optional<int32_t> pin7;    // --pin7 132|165
};

// What the options resolve to.
struct ChipChoice {
  chips::Chip chip = chips::Chip::kMsm6258;
  chips::ChipTiming timing;  // empty for the MSM6258
  const chips::ChipRow& row() const { return chips::row(chip); }
};

// Adds --chip (the choice of chips in `chips`' help: `what` says what the
// command does with it) and --clock and --pin7.
void add_chip_options(CLI::App& command, ChipOptions& options, const std::string& what);

// The chip and its timing, the divider nearest `wanted` (-r when given)
// unless --pin7 sets it. An empty string on success, else the usage error.
std::string resolve_chip(const ChipOptions& options, std::optional<int32_t> wanted, ChipChoice& choice);

// Fits best mode's options to another chip than the MSM6258 (nothing to do
// for it): its decoder and the rate it plays; a rate the user gave (-r,
// `rate_given`) that the chip does not play is warned of on standard error,
// naming `where`. An empty string on success, else the usage error: another
// mode than best, --model, --use-clamp on a chip that wraps.
std::string fit_encoder_to_chip(const ChipChoice& choice, bool rate_given, const std::string& where,
                                EncoderOptions& options);

// "7576 Hz (the msm6295 at 1000000 Hz / 132)".
std::string timing_text(const ChipChoice& choice);

}  // namespace voxkiln::cli
