// The parts of the picture, drawn by picture.cpp's layout into the
// rectangles it gives them. Internal to the report library.
#pragma once

#include <span>
#include <vector>

#include "analysis.h"
#include "canvas.h"
#include "spectrogram.h"

namespace voxkiln::report {

// What every part needs: the shown model's signals on one time axis.
struct PictureData {
  const Report* report = nullptr;
  const ModelFigures* figures = nullptr;  // the shown model's
  const PictureSignals* signals = nullptr;
  int64_t length = 0;                     // samples on the time axis
  double rate = 0.0;
  Range time;                             // seconds
};

// Level range of the spectrograms' colour scale and of the error strip.
inline constexpr double kSpectrogramTopDbfs = 0.0;
inline constexpr double kSpectrogramBottomDbfs = -100.0;
inline constexpr double kLevelTopDbfs = 0.0;
inline constexpr double kLevelBottomDbfs = -90.0;

// Tick marks of the time axis, vertical grid lines when `grid` is set, and
// labels only when `labels` is set (the bottom panel).
void draw_time_axis(Canvas& canvas, const Rect& plot, const Range& time, bool labels, bool grid);
// Tick labels and the rotated title of a value axis at the plot's left
// (`short_title` where the title does not fit).
void draw_value_axis(Canvas& canvas, const Rect& plot, const Range& values, const char* title,
                     const char* short_title, bool grid);
// A panel's name above its top-left corner (`short_title` where it does not
// fit).
void draw_panel_title(Canvas& canvas, const Rect& plot, std::string_view title, std::string_view short_title);

void draw_waveforms(Canvas& canvas, const Rect& plot, const PictureData& data);
// Returns nothing; both spectrograms use kSpectrogram*Dbfs.
void draw_spectrogram(Canvas& canvas, const Rect& plot, const Spectrogram& spectrogram,
                      const PictureData& data);
void draw_colour_bar(Canvas& canvas, const Rect& bar);
void draw_error_levels(Canvas& canvas, const Rect& plot, const PictureData& data);
void draw_legend(Canvas& canvas, const Rect& area, const PictureData& data);

}  // namespace voxkiln::report
