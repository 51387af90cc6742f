// The options a line of a PDX list may give after its sample file, for that
// sample alone: rate=HZ gain=DB volume=N normalize mode=NAME channel=N
// trim[=DB] fade-in=MS fade-out=MS tail=MS lowpass=HZ, as the command
// line's -r, --gain, --volume, --normalize, --mode, --channel, --trim,
// --fade-in, --fade-out, --tail and --lowpass, within the same ranges.
#pragma once

#include <string>
#include <vector>

#include "cli/encoders/encode_options.h"

namespace voxkiln::cli {

// The words a list's --help footer shows for them.
inline constexpr const char* kPdxLineOptionsHelp =
    "rate=HZ gain=DB volume=N normalize mode=NAME channel=N trim[=DB] fade-in=MS fade-out=MS tail=MS lowpass=HZ";

// Applies words (as "rate=10417") to options, in order. Returns what is
// wrong with the first word that is not such an option, or "".
std::string apply_line_options(const std::vector<std::string>& words, EncoderOptions& options);

}  // namespace voxkiln::cli
