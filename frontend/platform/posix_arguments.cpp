// POSIX back end of the command line: the arguments are the bytes the
// program was started with.
#include <string>
#include <vector>

#include "platform/platform.h"

namespace voxkilnwin::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  if (argc <= 0 || argv == nullptr) return {};
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace voxkilnwin::platform
