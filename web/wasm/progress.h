// Where each step of a conversion stands, for the page's progress bar.
#pragma once

#include <cstdint>

namespace voxkiln::web {

struct Progress {
  int64_t done = 0;
  int64_t total = 0;
};

}  // namespace voxkiln::web
