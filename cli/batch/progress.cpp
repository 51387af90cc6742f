/*
 * Estimates how much of a batch is done and words the progress line. share_done reduces the jobs'
 * frames and bytes to one fraction, and progress_text uses such a fraction to extrapolate the time
 * left from the time spent.
 */
#include "cli/batch/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace voxkiln::cli {
namespace {

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string duration(double seconds) {
  // Rounds up, so 0.2 seconds left reads 1 s and 150 seconds reads 3 min.
  if (seconds < 100) return format("%.0f s", std::ceil(seconds));
  if (seconds < 6000) return format("%.0f min", std::ceil(seconds / 60));
  return format("%.1f h", seconds / 3600);
}

}  // namespace

double share_done(std::span<const JobShare> jobs) {
  double known_frames = 0.0;
  double known_bytes = 0.0;
  for (const JobShare& job : jobs) {
    if (job.frames_declared > 0) known_frames += static_cast<double>(job.frames_declared), known_bytes += static_cast<double>(job.weight);
  }
  // Lets jobs without a declared length be sized in frames too: if 100 bytes declared 1000 frames,
  // a 50-byte job counts as 500.
  const double frames_per_byte = known_bytes > 0.0 ? known_frames / known_bytes : 1.0;
  double total = 0.0;
  double done = 0.0;
  for (const JobShare& job : jobs) {
    const double size = job.frames_declared > 0 ? static_cast<double>(job.frames_declared)
                                                : static_cast<double>(job.weight) * frames_per_byte;
    total += size;
    if (job.finished) {
      done += size;
    } else if (job.frames_declared > 0) {
      // Capped so that a source delivering more frames than it declared counts as its full size at
      // most.
      done += size * std::min(1.0, static_cast<double>(job.frames_read) / static_cast<double>(job.frames_declared));
    }
  }
  return total > 0.0 ? done / total : 0.0;
}

std::string progress_text(const ProgressFigures& figures) {
  std::string text = std::to_string(figures.files_done) + "/" + std::to_string(figures.files_total) +
                     (figures.files_total == 1 ? " file" : " files");
  text += ", " + format("%.1f", figures.audio_seconds) + " s of audio";
  if (figures.elapsed_seconds > 0 && figures.audio_seconds > 0) {
    text += ", " + format("%.0f", figures.audio_seconds / figures.elapsed_seconds) + "x real time";
  }
  if (figures.share_done > 0 && figures.share_done < 1) {
    // 30 seconds spent on a share of 0.25 leave 30 * 0.75 / 0.25 = 90 seconds.
    const double left = figures.elapsed_seconds * (1 - figures.share_done) / figures.share_done;
    text += ", about " + duration(left) + " left";
  }
  return text;
}

}  // namespace voxkiln::cli
