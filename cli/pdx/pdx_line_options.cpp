#include "cli/pdx/pdx_line_options.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "cli/encoders/encoder_modes.h"
#include "codec/chip_rates.h"

namespace voxkiln::cli {
namespace {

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

std::string integer_option(std::string_view key, std::string_view value, int32_t min, int32_t max,
                           int32_t& into) {
  const std::optional<int32_t> number = parse_number<int32_t>(value);
  if (!number || *number < min || *number > max) {
    return out_of_range(key, value, "a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  }
  into = *number;
  return {};
}

std::string apply_word(std::string_view word, EncoderOptions& options) {
  if (word == "normalize") {
    options.settings.level.normalize = true;
    return {};
  }
  const size_t equals = word.find('=');
  const std::string_view key = word.substr(0, equals);
  const std::string_view value = equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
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
  if (key == "gain") {
    const std::optional<double> gain = parse_number<double>(value);
    if (!gain || !std::isfinite(*gain) || *gain < kMinGainDb || *gain > kMaxGainDb) {
      return out_of_range(key, value,
                          "a number from " + std::to_string(static_cast<int>(kMinGainDb)) + " to " +
                              std::to_string(static_cast<int>(kMaxGainDb)));
    }
    options.settings.level.gain_db = *gain;
    return {};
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

std::string apply_line_options(const std::vector<std::string>& words, EncoderOptions& options) {
  for (const std::string& word : words) {
    if (std::string problem = apply_word(word, options); !problem.empty()) return problem;
  }
  return {};
}

}  // namespace voxkiln::cli
