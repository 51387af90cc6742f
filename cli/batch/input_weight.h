// A file's share of a batch's work, for the progress line's estimate of the
// time left: its size in bytes.
#pragma once

#include <cstdint>
#include <string>

namespace voxkiln::cli {

// The size of path, or 1 when it cannot be told.
int64_t input_weight(const std::string& path);

}  // namespace voxkiln::cli
