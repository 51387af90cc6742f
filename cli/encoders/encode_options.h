// The encoder's options on the command line (rate, level, mode, channel,
// ADPCM source rate), for every command that encodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/encoders/chip_rates.h"
#include "cli/encoders/encoder.h"

namespace voxkiln::cli {

// The destination and source rates the command line takes, in Hz.
inline constexpr int32_t kMinRate = 1000;
inline constexpr int32_t kMaxRate = 192000;
inline constexpr double kMinGainDb = -60.0;
inline constexpr double kMaxGainDb = 60.0;
inline constexpr int32_t kMinVolume = 1;
inline constexpr int32_t kMaxVolume = 8192;  // 3200 %

struct EncoderOptions {
  EncodeSettings settings;
  std::string mode;                        // a name from encoder_modes()
  int32_t channel = 0;                     // 0: the mean of all channels
  int32_t input_rate = kDefaultChipRate;   // of .pcm, .adp and .adpcm sources
  std::string model = "chip";              // --model, as typed
  std::string shape;                       // --shape's strength as typed; empty: off
  bool no_dc_filter = false;               // --no-dc-filter
  // The options that only best mode takes, to refuse them in another.
  std::vector<const CLI::Option*> best_only;
};

// The mode best mode's options belong to.
inline constexpr const char* kBestModeName = "best";

// Adds -r/--rate, --gain, --volume, --normalize, --mode, --channel,
// --input-rate and best mode's --effort, --model, --shape, --headroom,
// --bandwidth and --no-dc-filter to command, writing into options.
void add_encoder_options(CLI::App& command, EncoderOptions& options);

// Once parsed: completes options.settings from what the parser could not
// (the model's name, the DC filter's switch) and checks what it could not
// (a best-mode option with another mode, a headroom the model has no room
// for). An empty string when all is well, else the usage error's text.
std::string finish_encoder_options(EncoderOptions& options);

// A check for a floating-point option: a number within min..max (not a
// number is refused, which CLI::Range lets through).
CLI::Validator finite_range(double min, double max);

}  // namespace voxkiln::cli
