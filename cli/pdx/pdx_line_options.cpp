/*
 * Turns the option words of one list line into changes to an EncoderOptions. Each word goes
 * through apply_word, which handles the bare words first, then splits the rest at the first equals
 * sign and picks the field by key. Numbers are parsed and range-checked by small helpers that
 * write the field only when the value is good. Errors travel back as text, where an empty string
 * means success, and the first one ends the run.
 */
#include "cli/pdx/pdx_line_options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "cli/encoders/encoder_modes.h"
#include "codec/chip_rates.h"

namespace voxkiln::cli {
namespace {

// The whole text must be the number: "12x" stops before its end and gives nullopt, as do an empty
// text and a value too large for the type. std::from_chars ignores the locale and takes no leading
// space or plus sign.
template <typename Number>
std::optional<Number> parse_number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string out_of_range(std::string_view key, std::string_view value, const std::string& range) {
  return std::string(key) + "=" + std::string(value) + ": must be " + range;
}

// Leaves `into` as it was when the value is refused: channel=0 returns the message for 1 to 1024
// and keeps the former channel.
std::string integer_option(std::string_view key, std::string_view value, int32_t min, int32_t max,
                           int32_t& into) {
  const std::optional<int32_t> number = parse_number<int32_t>(value);
  if (!number || *number < min || *number > max) {
    return out_of_range(key, value, "a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  }
  into = *number;
  return {};
}

// %g drops trailing zeros, so a limit of 0.5 reads "0.5" and one of 20 reads "20".
std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A finite number within min..max (unit after max, when it has one).
std::string number_option(std::string_view key, std::string_view value, double min, double max,
                          const std::string& unit, double& into) {
  const std::optional<double> number = parse_number<double>(value);
  // std::from_chars reads "inf" and "nan" as numbers, and a NaN would pass both comparisons, so
  // isfinite has to refuse it.
  if (!number || !std::isfinite(*number) || *number < min || *number > max) {
    return out_of_range(key, value,
                        "a number from " + number_text(min) + " to " + number_text(max) + (unit.empty() ? "" : " ") + unit);
  }
  into = *number;
  return {};
}

std::string apply_word(std::string_view word, EncoderOptions& options) {
  prepare::PrepareSettings& prepare = options.settings.prepare;
  if (word == "normalize") {
    options.settings.level.normalize = true;
    return {};
  }
  // The bare word takes the default level; trim=DB further down sets the same flag with a level of
  // its own.
  if (word == "trim") {
    prepare.trim = true;
    prepare.trim_db = prepare::kDefaultTrimDb;
    return {};
  }
  const size_t equals = word.find('=');
  const std::string_view key = word.substr(0, equals);
  const std::string_view value = equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
  // A word without an equals sign and one with nothing after it, as "rate=", are refused alike, so
  // the branches below have a value to parse.
  if (equals == std::string_view::npos || value.empty()) {
    return "'" + std::string(word) + "' is not an option (options: " + kPdxLineOptionsHelp + ")";
  }
  if (key == "rate") {
    const std::optional<int32_t> rate = parse_rate(value);
    if (!rate || *rate < kMinRate || *rate > kMaxRate) {
      return out_of_range(key, value,
                          "a whole number of Hz from " + std::to_string(kMinRate) + " to " + std::to_string(kMaxRate) +
                              " or one of the chip's rates, " + chip_rates_help());
    }
    options.settings.rate = *rate;
    return {};
  }
  if (key == "volume") return integer_option(key, value, kMinVolume, kMaxVolume, options.settings.volume);
  if (key == "channel") return integer_option(key, value, 1, 1024, options.channel);
  if (key == "gain") return number_option(key, value, kMinGainDb, kMaxGainDb, "", options.settings.level.gain_db);
  if (key == "trim") {
    prepare.trim = true;
    return number_option(key, value, prepare::kMinTrimDb, prepare::kMaxTrimDb, "dBFS", prepare.trim_db);
  }
  if (key == "fade-in") return number_option(key, value, 0.0, prepare::kMaxFadeMs, "ms", prepare.fade_in_ms);
  if (key == "fade-out") return number_option(key, value, 0.0, prepare::kMaxFadeMs, "ms", prepare.fade_out_ms);
  if (key == "tail") return number_option(key, value, 0.0, prepare::kMaxTailMs, "ms", prepare.tail_ms);
  if (key == "lowpass") {
    return number_option(key, value, prepare::kMinLowpassHz, prepare::kMaxLowpassHz, "Hz", prepare.lowpass_hz);
  }
  if (key == "mode") {
    if (find_encoder_mode(value) == nullptr) {
      std::string names;
      for (const EncoderMode& mode : encoder_modes()) names += (names.empty() ? "" : ", ") + std::string(mode.name);
      return "mode=" + std::string(value) + ": no such mode (modes: " + names + ")";
    }
    options.mode = std::string(value);
    return {};
  }
  return "'" + std::string(word) + "' is not an option (options: " + kPdxLineOptionsHelp + ")";
}

}  // namespace

// Words before the failing one stay applied, so a caller that gets a message should drop options.
// Of two words with the same key the later wins: "channel=1 channel=2" leaves 2.
std::string apply_line_options(const std::vector<std::string>& words, EncoderOptions& options) {
  for (const std::string& word : words) {
    if (std::string problem = apply_word(word, options); !problem.empty()) return problem;
  }
  return {};
}

}  // namespace voxkiln::cli
