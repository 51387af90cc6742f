// The report as a short table of text for a terminal: what was compared,
// then one column of figures per decoder model.
#pragma once

#include <string>

#include "analysis.h"

namespace voxkiln::report {

// Lines end in '\n'. Figures that do not exist (no signal, no error, a silent
// stream) print as "n/a", "inf" or "-inf".
std::string format_table(const Report& report);

}  // namespace voxkiln::report
