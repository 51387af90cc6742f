/*
 * Turns option values and parser exceptions into the program's own wording. The validator makers
 * return checks that CLI11 runs on an option's text during the parse; an empty string accepts the
 * value, and other text is the refusal. When the parse fails, usage_text() picks a rewrite by the
 * exception's type, and the helpers above it take names and counts out of the library's English
 * message. That ties them to CLI11's phrasing: a message with none of the expected fragments falls
 * back to the library's text with its first letter lowered.
 */
#include "cli/option_checks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "cli/batch/console.h"
#include "codec/chip_rates.h"

namespace voxkiln::cli {
namespace {

std::string with_unit(const std::string& number, const std::string& unit) {
  return unit.empty() ? number : number + " " + unit;
}

// The unit follows the value and the upper bound but not the lower: "70000", 1, 65535 and "Hz"
// give "70000 Hz is out of range: 1 to 65535 Hz".
std::string out_of_range(const std::string& text, const std::string& min, const std::string& max,
                         const std::string& unit) {
  return with_unit(text, unit) + " is out of range: " + min + " to " + with_unit(max, unit);
}

// The text after the first ": " of a message, and before it.
std::string after_colon(const std::string& message) {
  const size_t colon = message.find(": ");
  return colon == std::string::npos ? message : message.substr(colon + 2);
}

// Without a ": ", find() gives npos and substr() takes everything, so here as in after_colon() the
// whole message comes back.
std::string before_colon(const std::string& message) { return message.substr(0, message.find(": ")); }

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> result;
  size_t at = 0;
  while (at < text.size()) {
    // min() turns npos, when no space is left, into the end of the text; at then steps past it and
    // the loop ends.
    const size_t end = std::min(text.find(' ', at), text.size());
    // Runs of spaces give empty stretches, which are dropped.
    if (end > at) result.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return result;
}

// The name of an option's value as --help shows it (HZ, LIST.pdl), without
// the checks' descriptions the parser appends after a colon.
std::string value_name(const CLI::Option& option) {
  const std::string type = option.get_type_name();
  return type.substr(0, type.find(':'));
}

// What the user calls the option or positional named `name`: its value's
// name for a positional (LIST.pdl), else the option's name.
std::string shown_name(const CLI::App* app, const std::string& name) {
  const CLI::Option* option = app != nullptr ? app->get_option_no_throw(name) : nullptr;
  // An option that can also be given by a dashed name keeps that name. A null app or a name it
  // does not know falls through to the name as it came.
  if (option != nullptr && option->get_positional() && !option->nonpositional() && !value_name(*option).empty()) {
    return value_name(*option);
  }
  return name;
}

std::string lower_first(std::string text) {
  // A capital followed by another capital is taken for an abbreviation and kept, as in "INT". The
  // casts matter because the <cctype> functions are undefined for negative char values.
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      !std::isupper(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

// Joins one phrase for each leftover word: on a subcommand, "x --foo" gives "unexpected argument
// 'x'; no option --foo". On the top-level program the first word without a dash ends the list.
std::string extras_text(const std::string& message, const CLI::App* app) {
  // The parser lists them last first.
  std::vector<std::string> extras = words(after_colon(message));
  std::reverse(extras.begin(), extras.end());
  std::string text;
  for (const std::string& word : extras) {
    if (!text.empty()) text += "; ";
    // A lone "-" is an argument, not an option, hence the size test.
    if (word.size() > 1 && word[0] == '-') {
      text += "no option " + word;
    } else if (app != nullptr && app->get_parent() == nullptr) {
      // What follows an unknown command is that command's business.
      return text + "no command " + word;
    } else {
      text += "unexpected argument '" + word + "'";
    }
  }
  return text;
}

std::string argument_count_text(const std::string& message, const CLI::App* app) {
  const std::string name = before_colon(message);
  const std::string rest = after_colon(message);
  if (rest.rfind("At Most", 0) == 0) {
    // The count is the message's last word: "-o: At Most 1 required but received 2" becomes "-o:
    // given 2 times; give it once".
    return name + ": given " + rest.substr(rest.rfind(' ') + 1) + " times; give it once";
  }
  if (rest.rfind("At least", 0) == 0) return name + ": needs more values";
  if (rest.find("missing") != std::string::npos) {
    const CLI::Option* option = app != nullptr ? app->get_option_no_throw(name) : nullptr;
    return name + ": needs a value" + (option != nullptr ? " (" + value_name(*option) + ")" : "");
  }
  return lower_first(message);
}

std::string required_text(const std::string& message, const CLI::App* app) {
  if (message.rfind("A subcommand", 0) == 0 && app != nullptr) {
    std::string names;
    // The overload with a filter walks the subcommands that are defined; without one, CLI11
    // returns those that were parsed, and here none was.
    for (const CLI::App* sub : app->get_subcommands([](const CLI::App*) { return true; })) {
      names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    return "needs a command: " + names;
  }
  // For pdx build, "list is required" is cut to "list", which shown_name() turns into the
  // positional's value name: "missing LIST.pdl".
  const size_t end = message.rfind(" is required");
  if (end == std::string::npos) return lower_first(message);
  return "missing " + shown_name(app, message.substr(0, end));
}

// "A excludes B", "A requires B": the two names.
std::pair<std::string, std::string> two_names(const std::string& message, const std::string& verb) {
  const size_t at = message.find(verb);
  // Without the verb the whole message stands as the first name and the second is empty.
  if (at == std::string::npos) return {message, ""};
  return {message.substr(0, at), message.substr(at + verb.size())};
}

// The value as a message shows it: an empty one quoted, so that it is seen.
std::string shown(const std::string& text) { return text.empty() ? "''" : text; }

}  // namespace

CLI::Validator whole_number(int64_t min, int64_t max, const std::string& unit) {
  const std::string description = "INT in [" + std::to_string(min) + " - " + std::to_string(max) + "]";
  // The lambda copies its bounds and unit because the validator runs during the parse, after this
  // call has returned. It leaves text as typed for the option's own conversion.
  return CLI::Validator(
      [min, max, unit](std::string& text) -> std::string {
        int64_t value = 0;
        if (!CLI::detail::lexical_cast(text, value)) {
          return shown(text) + (unit.empty() ? " is not a whole number" : " is not a number of " + unit);
        }
        if (value < min || value > max) return out_of_range(text, std::to_string(min), std::to_string(max), unit);
        return {};
      },
      description);
}

CLI::Validator rate_in_hz(int32_t min, int32_t max) {
  const std::string description = "INT in [" + std::to_string(min) + " - " + std::to_string(max) + "]";
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        const std::optional<int32_t> hz = parse_rate(text);
        if (!hz) {
          // Digits and points alone, such as "1234.5", look like an attempt at a chip rate's exact
          // value, so the answer lists those rates; other unreadable text gets the short message
          // below.
          if (text.find('.') != std::string::npos && text.find_first_not_of("0123456789.") == std::string::npos) {
            return text + " Hz is not one of the chip's rates, " + chip_rates_help() +
                   "; other rates are whole numbers of Hz";
          }
          return shown(text) + " is not a number of Hz";
        }
        if (*hz < min || *hz > max) return out_of_range(text, std::to_string(min), std::to_string(max), "Hz");
        // Rewritten last, so that a refusal above shows what the user typed, while the option's
        // integer conversion receives plain digits even for a rate given by name.
        text = std::to_string(*hz);
        return {};
      },
      description);
}

CLI::Validator finite_range(double min, double max, const std::string& unit) {
  // The library's conversion keeps bounds short in messages; std::to_string would write 0.5 as
  // 0.500000.
  const std::string low = CLI::detail::to_string(min);
  const std::string high = CLI::detail::to_string(max);
  return CLI::Validator(
      [low, high, min, max, unit](std::string& text) -> std::string {
        double value = 0.0;
        // A NaN compares false with both bounds and would pass the range test below, so it has to
        // be stopped here.
        if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value)) {
          return shown(text) + (unit.empty() ? " is not a number" : " is not a number of " + unit);
        }
        if (value < min || value > max) return out_of_range(text, low, high, unit);
        return {};
      },
      "NUMBER between " + low + " and " + high);
}

// The match is exact, case included. The names are joined twice, with ", " for the refusal and
// with "," in braces for the help.
CLI::Validator one_of(const std::vector<std::string>& names, const std::string& what) {
  std::string listed;
  for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
  std::string braced;
  for (const std::string& name : names) braced += (braced.empty() ? "" : ",") + name;
  return CLI::Validator(
      [names, what, listed](std::string& text) -> std::string {
        for (const std::string& name : names) {
          if (text == name) return {};
        }
        return shown(text) + " is not " + what + " (" + listed + ")";
      },
      "{" + braced + "}");
}

std::string usage_hint(const std::string& command) {
  const std::string program(kProgramName);
  if (command.empty()) return "Run '" + program + " help' for the commands and their options.";
  return "Run '" + program + " help " + command + "' for its options.";
}

// The callback keeps a reference, so order must outlive the parse. default_str() sets only the
// help text: when the option is absent, order keeps the caller's initial value. The check runs
// before the callback, so a name other than "high" is "low" there.
void add_nibble_order_option(CLI::App& command, NibbleOrder& order, const std::string& what) {
  command
      .add_option_function<std::string>(
          "--nibble-order",
          [&order](const std::string& name) { order = name == "high" ? NibbleOrder::kHighFirst : NibbleOrder::kLowFirst; },
          "Which code of each byte the ADPCM the command " + what +
              " holds first: low (the X68000's and its players') or high (sox's -t vox)")
      ->type_name("ORDER")
      ->default_str("low")
      ->check(one_of({"low", "high"}, "a nibble order"));
}

// failed is the command whose parse failed; it may be null, in which case the helpers do without
// option and command names.
std::string usage_text(const CLI::ParseError& error, const CLI::App* failed) {
  const std::string message = error.what();
  // Validators' messages are the program's own, after the option's name.
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) return message;
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) return extras_text(message, failed);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) return argument_count_text(message, failed);
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) return required_text(message, failed);
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    // "A excludes B" becomes "A and B cannot be given together".
    const auto [a, b] = two_names(message, " excludes ");
    return a + " and " + b + " cannot be given together";
  }
  if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
    const auto [a, b] = two_names(message, " requires ");
    return a + " needs " + b + " too";
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    // A flag given a value it cannot take ("--normalize=maybe"), or a value
    // no check looked at first.
    if (message.find("true/false") != std::string::npos || message.find("for a flag") != std::string::npos) {
      // "--normalize: Should be true/false or a number" becomes "--normalize: takes no value".
      return before_colon(message) + ": takes no value";
    }
    const std::string prefix = "Could not convert: ";
    if (message.rfind(prefix, 0) == 0) {
      const std::string rest = message.substr(prefix.size());
      // The first " = " divides name from value, so a value containing one stays whole: "Could not
      // convert: --jobs = abc" becomes "--jobs: abc is not a value it takes".
      const size_t equals = rest.find(" = ");
      if (equals != std::string::npos) {
        return rest.substr(0, equals) + ": " + rest.substr(equals + 3) + " is not a value it takes";
      }
    }
  }
  // Reached by the error types not tested above and by conversion messages of another shape.
  return lower_first(message);
}

}  // namespace voxkiln::cli
