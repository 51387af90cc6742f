// The encoder's options on the command line (rate, level, mode, channel,
// ADPCM source rate, the sample's preparation), for every command that
// encodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/encoders/encoder.h"

// The command-line parser (CLI11), declared only: its header costs every
// file that includes it seconds to compile.
namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace voxkiln::cli {

// The ranges of the rates (destination and source, in Hz), the gain and the
// volume, as the page's form has them too.
using settings::kMinRate, settings::kMaxRate, settings::kMinGainDb, settings::kMaxGainDb, settings::kMinVolume,
    settings::kMaxVolume;

struct EncoderOptions {
  EncodeSettings settings;
  std::string mode;                        // a name from encoder_modes()
  int32_t channel = 0;                     // 0: the mean of all channels
  int32_t input_rate = kDefaultChipRate;   // of .pcm, .adp and .adpcm sources
  std::string model;                       // --model, as typed (its default: the settings')
  std::string fit = "sum";                 // --fit, as typed
  std::string shape;                       // --shape's strength as typed; empty: off
  std::string trim;                        // --trim's level as typed; empty: off
  bool no_dc_filter = false;               // --no-dc-filter
  bool keep_truncated = false;             // --keep-truncated
  bool strict = false;                     // --strict: a rate the chip cannot play is an error
  // The options that only best mode takes, to refuse them in another.
  std::vector<const CLI::Option*> best_only;

  // Every field: options that compare equal encode a file alike, whatever
  // field is added later.
  bool operator==(const EncoderOptions&) const = default;
};

// The mode best mode's options belong to.
inline constexpr const char* kBestModeName = "best";

// Adds -r/--rate, --gain, --volume, --normalize, --mode, --channel,
// --input-rate, --keep-truncated, --strict, the preparation's --trim,
// --fade-in, --fade-out, --tail and --lowpass, and best mode's --effort,
// --model, --fit, --shape, --headroom, --bandwidth and --no-dc-filter to
// command, writing into options. With several models, how their errors are
// weighed is `fit_name` (--fit, unless the command has a --fit of its own).
void add_encoder_options(CLI::App& command, EncoderOptions& options, const std::string& fit_name = "--fit");

// Once parsed: completes options.settings from what the parser could not
// (the model's name, the DC filter's switch, --trim's level) and checks what it could not
// (a best-mode option with another mode, a headroom the model has no room
// for). An empty string when all is well, else the usage error's text.
std::string finish_encoder_options(EncoderOptions& options);

// Empty when the chip plays the options' rate. Otherwise, with --strict,
// what is wrong (the caller refuses it); without, empty after a warning on
// standard error ("voxkiln: WHERE: warning: 8000 Hz is not a rate the chip
// plays ..."), given once per run however many places give such a rate.
std::string chip_rate_problem(const EncoderOptions& options, const std::string& where);

// The decoder models' names in the order of models::kAllModels, as --model
// takes them.
std::vector<std::string> decoder_model_names();
// The same as a help text says them: "chip, clamp10, leaky or unclamped",
// each with what it does when `described`.
std::string decoder_models_listed(bool described);

}  // namespace voxkiln::cli
