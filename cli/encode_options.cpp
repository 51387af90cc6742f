/*
 * Declares the encoding options shared by the commands that encode, and binds them to an
 * EncoderOptions the caller owns. Parsing happens after add_encoder_options returns, so that
 * object has to outlive the parse. Help texts and the accepted mode names are built from the rate
 * and mode tables, which keeps them in step with what the encoder offers. Values out of range are
 * refused by validators during the parse, before an encoder sees them.
 */
#include "cli/encode_options.h"

#include <cmath>

#include "cli/encoder_modes.h"

namespace voxkiln::cli {
namespace {

std::string chip_rates_text() {
  std::string text;
  for (const int32_t rate : kChipRates) text += (text.empty() ? "" : ", ") + std::to_string(rate);
  return text;
}

std::string modes_text() {
  std::string text;
  for (const EncoderMode& mode : encoder_modes()) {
    text += "\n  ";
    text += mode.name;
    text += ": ";
    text += mode.summary;
  }
  return text;
}

}  // namespace

// The returned validator outlives this call, so the lambda captures the limits and their text by
// value. An empty result tells CLI11 that the value is accepted.
CLI::Validator finite_range(double min, double max) {
  const std::string range = "between " + CLI::detail::to_string(min) + " and " + CLI::detail::to_string(max);
  return CLI::Validator(
      [min, max, range](std::string& text) -> std::string {
        double value = 0.0;
        // Both limits are included: for --gain, -60 and 60 pass and 60.5 fails. NaN needs the
        // isfinite test, as it compares false with either limit.
        if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value) || value < min || value > max) {
          return "must be a number " + range + ", not " + text;
        }
        return {};
      },
      "NUMBER " + range);
}

void add_encoder_options(CLI::App& command, EncoderOptions& options) {
  // Set before --mode is bound, so that capture_default_str shows it in the help; a mode the
  // caller stored earlier is overwritten.
  options.mode = std::string(default_encoder_mode().name);
  command
      .add_option("-r,--rate", options.settings.rate,
                  "Destination rate in Hz. The chip's rates: " + chip_rates_text())
      ->type_name("HZ")
      ->capture_default_str()
      ->check(CLI::Range(kMinRate, kMaxRate));
  command
      .add_option("--gain", options.settings.level.gain_db,
                  "Gain in dB applied to the source before it is rounded to 16 bits")
      ->type_name("DB")
      ->capture_default_str()
      ->check(finite_range(kMinGainDb, kMaxGainDb));
  command
      .add_option("--volume", options.settings.volume,
                  "Volume on voxkilnwin's scale: 256 = 100 %. Full-scale 16-bit input at 256 "
                  "reaches the chip's 12-bit range")
      ->type_name("N")
      ->capture_default_str()
      ->check(CLI::Range(kMinVolume, kMaxVolume));
  command.add_flag("--normalize", options.settings.level.normalize,
                   "Scale the source so that its peak is at -1 dBFS (then --gain and --volume apply)");
  std::vector<std::string> names;
  for (const EncoderMode& mode : encoder_modes()) names.emplace_back(mode.name);
  command.add_option("--mode", options.mode, "Encoder:" + modes_text())
      ->type_name("MODE")
      ->capture_default_str()
      ->check(CLI::IsMember(names));
  command
      .add_option("--channel", options.channel,
                  "Use channel N alone (1 = first, left) instead of the mean of all channels")
      ->type_name("N")
      ->check(CLI::Range(1, 1024));
  command
      .add_option("--input-rate", options.input_rate,
                  "Rate in Hz of .pcm and .adp sources, which do not say their rate")
      ->type_name("HZ")
      ->capture_default_str()
      ->check(CLI::Range(kMinRate, kMaxRate));
}

}  // namespace voxkiln::cli
