#include "cli/batch/progress.h"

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
  if (seconds < 100) return format("%.0f s", std::ceil(seconds));
  if (seconds < 6000) return format("%.0f min", std::ceil(seconds / 60));
  return format("%.1f h", seconds / 3600);
}

}  // namespace

std::string progress_text(const ProgressFigures& figures) {
  std::string text = std::to_string(figures.files_done) + "/" + std::to_string(figures.files_total) +
                     (figures.files_total == 1 ? " file" : " files");
  text += ", " + format("%.1f", figures.audio_seconds) + " s of audio";
  if (figures.elapsed_seconds > 0 && figures.audio_seconds > 0) {
    text += ", " + format("%.0f", figures.audio_seconds / figures.elapsed_seconds) + "x real time";
  }
  if (figures.share_done > 0 && figures.share_done < 1) {
    const double left = figures.elapsed_seconds * (1 - figures.share_done) / figures.share_done;
    text += ", about " + duration(left) + " left";
  }
  return text;
}

}  // namespace voxkiln::cli
