// voxkiln: the everyday command line. Parses the command line, runs the one
// command it names, and maps every outcome to the documented exit status.
#pragma once

#include <string_view>

namespace voxkiln::cli {

// The program run on its arguments; its exit status. `version` is what
// --version prints after the program's name.
int run_program(int argc, char** argv, std::string_view version);

}  // namespace voxkiln::cli
