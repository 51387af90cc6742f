// The report's picture: the source and the decoded waveform overlaid with
// the samples at the decoder's limits marked, the two spectrograms on one
// scale with its colour bar, the error's level over time, and the figures of
// the table in a legend, as a PNG.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis.h"

namespace voxkiln::report {

inline constexpr int kDefaultPictureWidth = 1600;
inline constexpr int kDefaultPictureHeight = 1000;
// Smaller pictures leave no room for the legend's text; larger ones than
// this are refused rather than allocated (4 bytes a pixel).
inline constexpr int kMinPictureWidth = 800;
inline constexpr int kMinPictureHeight = 500;
inline constexpr int kMaxPictureSide = 8192;

struct PictureOptions {
  int width = kDefaultPictureWidth;
  int height = kDefaultPictureHeight;
};

// The plots' sizes in a picture of this size: what analyse() is to gather
// for it (ReportInput::picture). Throws ReportError for a size outside the
// limits above.
PictureShape picture_shape(const PictureOptions& options);

// The PNG file's bytes, of an analysis made for this size. Shows the model
// the file was encoded for, else the chip. The work grows with the picture's size only: the signals were
// summed up as they were measured. Throws ReportError for a size outside
// the limits above, an analysis made for another size, or a failure of the
// drawing library.
std::vector<uint8_t> render_png(const Analysis& analysis, const PictureOptions& options = {});

}  // namespace voxkiln::report
