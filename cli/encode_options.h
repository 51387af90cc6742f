// The encoder's options on the command line (rate, level, mode, channel,
// ADPCM source rate), for every command that encodes.
#pragma once

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/chip_rates.h"
#include "cli/encoder.h"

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
  int32_t input_rate = kDefaultChipRate;   // of .pcm and .adp sources
};

// Adds -r/--rate, --gain, --volume, --normalize, --mode, --channel and
// --input-rate to command, writing into options.
void add_encoder_options(CLI::App& command, EncoderOptions& options);

// A check for a floating-point option: a number within min..max (not a
// number is refused, which CLI::Range lets through).
CLI::Validator finite_range(double min, double max);

}  // namespace voxkiln::cli
