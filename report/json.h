// The report as one JSON object, for scripts. The numbers are the table's,
// at full precision and in the same units; a figure that does not exist
// (NaN or infinite) is null.
#pragma once

#include <string>

#include "analysis.h"

namespace voxkiln::report {

// One object, ending in '\n'. Strings are escaped as JSON requires; bytes of
// a file name that are not valid UTF-8 become U+FFFD.
std::string format_json(const Report& report);

}  // namespace voxkiln::report
