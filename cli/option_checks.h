// The checks of the options' values, saying what is wrong in the program's
// own words ("16000x is not a number of Hz"), and the usage error a failed
// parse of the command line becomes. CLI11's own checks and messages are
// not used: they speak of types and ranges in the library's terms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "codec/adpcm.h"

namespace voxkiln::cli {

// A whole number within min..max; unit ("Hz", or "" for a count) names what
// it counts in the message.
CLI::Validator whole_number(int64_t min, int64_t max, const std::string& unit = "");

// A rate in Hz within min..max as codec/chip_rates.h's parse_rate() reads
// it (a whole number, a chip rate's exact value or name), written back as
// its whole number of hertz; a transform, not a check.
CLI::Validator rate_in_hz(int32_t min, int32_t max);

// A finite number within min..max (not a number is refused, which
// CLI::Range lets through), with its unit as above.
CLI::Validator finite_range(double min, double max, const std::string& unit = "");

// One of names; what ("mode") names the kind in the message.
CLI::Validator one_of(const std::vector<std::string>& names, const std::string& what);

// The line after every usage error: "Run 'voxkiln help encode' for its
// options.", or for the program's overview when `command` is empty.
std::string usage_hint(const std::string& command);

// --nibble-order low|high into order: the order of the codes in the ADPCM
// files the command writes or reads (`what`: "writes", "reads").
void add_nibble_order_option(CLI::App& command, NibbleOrder& order, const std::string& what);

// What a failed parse of the command line says, after "voxkiln: COMMAND: ":
// every error of the parser in the program's words.
std::string usage_text(const CLI::ParseError& error, const CLI::App* failed);

}  // namespace voxkiln::cli
