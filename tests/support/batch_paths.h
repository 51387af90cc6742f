// The code paths of the batched pipeline that can run here, for tests that
// must hold on every one of them.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/batch_path.h"

namespace voxkiln {

inline const char* batch_path_name(BatchPath path) {
  switch (path) {
    case BatchPath::kAuto: return "auto";
    case BatchPath::kOneAtATime: return "one-at-a-time";
    case BatchPath::kScalar: return "scalar";
    case BatchPath::kSse2: return "sse2";
    case BatchPath::kAvx2: return "avx2";
  }
  return "?";
}

// Every path that runs here, one-at-a-time first: the reference the others
// are held to.
// Printed as its name in test lists and failures.
inline void PrintTo(BatchPath path, std::ostream* os) { *os << batch_path_name(path); }

inline std::vector<BatchPath> runnable_batch_paths() {
  std::vector<BatchPath> paths;
  for (BatchPath p : {BatchPath::kOneAtATime, BatchPath::kScalar, BatchPath::kSse2, BatchPath::kAvx2}) {
    if (batch_path_available(p)) paths.push_back(p);
  }
  return paths;
}

// The batched paths that run here.
inline std::vector<BatchPath> runnable_batched_paths() {
  std::vector<BatchPath> paths = runnable_batch_paths();
  paths.erase(paths.begin());
  return paths;
}

// A test name for a path.
inline std::string batch_path_test_name(const testing::TestParamInfo<BatchPath>& info) {
  std::string name = batch_path_name(info.param);
  for (char& c : name) c = c == '-' ? '_' : c;
  return name;
}

}  // namespace voxkiln
