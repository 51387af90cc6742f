// The progress line of a batch: files done of the total, seconds of audio
// converted, speed against real time and the time left, estimated from the
// share of the inputs' bytes that is done.
#pragma once

#include <cstdint>
#include <string>

namespace voxkiln::cli {

struct ProgressFigures {
  int64_t files_done = 0;
  int64_t files_total = 0;
  double audio_seconds = 0.0;  // of the finished files
  double elapsed_seconds = 0.0;
  double share_done = 0.0;     // 0..1
};

// "12/50 files, 48.0 s of audio, 85x real time, about 3 s left".
std::string progress_text(const ProgressFigures& figures);

}  // namespace voxkiln::cli
