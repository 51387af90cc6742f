/*
 * Turns a path into a batch weight of at least 1, even when stat fails.
 */
#include "cli/batch/input_weight.h"

#include <sys/stat.h>

#include <algorithm>

namespace voxkiln::cli {

int64_t input_weight(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return 1;
  return std::max<int64_t>(1, status.st_size);
}

}  // namespace voxkiln::cli
