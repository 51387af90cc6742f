// The progress line of a batch: files done of the total, seconds of audio
// converted, speed against real time and the time left, estimated from the
// share of the batch done counted in source frames (share_done).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace voxkiln::cli {

// One job of a batch as the progress line counts it.
struct JobShare {
  int64_t weight = 1;            // its input's bytes
  int64_t frames_declared = -1;  // its source's frames once it is read (-1: not known)
  int64_t frames_read = 0;
  bool finished = false;
};

// The share of the batch done, 0..1, counted in source frames read: a job
// weighs the frames its source declares, or, while they are not known, its
// bytes at the frames per byte of the jobs whose frames are known (its bytes
// alone while no job's frames are). A finished job is done whole.
double share_done(std::span<const JobShare> jobs);

struct ProgressFigures {
  int64_t files_done = 0;
  int64_t files_total = 0;
  double audio_seconds = 0.0;  // of the finished files and what the others have read
  double elapsed_seconds = 0.0;
  double share_done = 0.0;     // 0..1
};

// "12/50 files, 48.0 s of audio, 85x real time, about 3 s left".
std::string progress_text(const ProgressFigures& figures);

}  // namespace voxkiln::cli
