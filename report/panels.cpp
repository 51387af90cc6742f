// The plots of the picture: waveforms, spectrograms with their colour bar,
// and the error strip, with their axes.
#include <algorithm>
#include <cmath>

#include "envelope.h"
#include "picture_parts.h"
#include "spectrogram.h"

namespace voxkiln::report {
namespace {

// Draws the picture's plots on one cairo context, in layers whose order matters. A waveform or
// error panel fills its background, draws axes with their grid, then its data under a clip, and
// its border last; a spectrogram paints its image first and has no grid. Envelopes, limit marks,
// images and levels hold one entry per pixel column, so column c starts at plot.x + c. Colour,
// line width, dash and font are state that outlasts a call: the envelope and sample helpers draw
// with what their caller has set.
void fill_background(Canvas& canvas, const Rect& plot) {
  canvas.colour(palette::kPanel);
  canvas.fill_rect(plot);
}

void stroke_border(Canvas& canvas, const Rect& plot) {
  canvas.colour(palette::kMuted);
  canvas.line_width(1.0);
  canvas.dash(0.0);
  // The half pixel puts the 1-pixel stroke on whole pixels inside the plot: x = 84, w = 100
  // strokes from 84.5 to 183.5 and covers pixel columns 84 to 183.
  cairo_rectangle(canvas.cr(), plot.x + 0.5, plot.y + 0.5, plot.w - 1.0, plot.h - 1.0);
  cairo_stroke(canvas.cr());
}

// An envelope (lowest and highest value per column) as one filled shape per
// run of non-empty columns.
void fill_envelope(Canvas& canvas, const Rect& plot, const Range& values,
                   const std::vector<ColumnRange>& ranges) {
  cairo_t* cr = canvas.cr();
  const int columns = static_cast<int>(ranges.size());
  int c = 0;
  while (c < columns) {
    while (c < columns && ranges[static_cast<size_t>(c)].empty) ++c;
    // A run is first to c - 1. Columns empty, full, full, empty give 1 to 2; the next turn skips
    // to the end, finds first == c == 4 and stops.
    const int first = c;
    while (c < columns && !ranges[static_cast<size_t>(c)].empty) ++c;
    if (first == c) break;
    // Upper edge left to right, lower edge back; at least a pixel tall, so
    // that silence still shows as a line.
    for (int k = first; k < c; ++k) {
      const ColumnRange& r = ranges[static_cast<size_t>(k)];
      // y grows downwards, so the smaller y is the higher edge. With low and high both at y = 100
      // the top is 99.5 and the bottom, further down, 100.5.
      const double top = std::min(map_y(plot, values, r.high), map_y(plot, values, (r.low + r.high) / 2.0) - 0.5);
      const double x = plot.x + k + 0.5;
      if (k == first) cairo_move_to(cr, x - 0.5, top);
      cairo_line_to(cr, x, top);
      if (k == c - 1) cairo_line_to(cr, x + 0.5, top);
    }
    for (int k = c - 1; k >= first; --k) {
      const ColumnRange& r = ranges[static_cast<size_t>(k)];
      const double bottom = std::max(map_y(plot, values, r.low), map_y(plot, values, (r.low + r.high) / 2.0) + 0.5);
      const double x = plot.x + k + 0.5;
      if (k == c - 1) cairo_line_to(cr, x + 0.5, bottom);
      cairo_line_to(cr, x, bottom);
      if (k == first) cairo_line_to(cr, x - 0.5, bottom);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

// The upper and lower edges of an envelope as lines, one pair per run of
// non-empty columns.
void stroke_envelope(Canvas& canvas, const Rect& plot, const Range& values,
                     const std::vector<ColumnRange>& ranges) {
  cairo_t* cr = canvas.cr();
  const int columns = static_cast<int>(ranges.size());
  for (const bool upper : {true, false}) {
    bool drawing = false;
    for (int k = 0; k < columns; ++k) {
      const ColumnRange& r = ranges[static_cast<size_t>(k)];
      if (r.empty) {
        // Lifts the pen, so that no line bridges the gap.
        drawing = false;
        continue;
      }
      const double y = map_y(plot, values, upper ? r.high : r.low);
      if (!drawing) cairo_move_to(cr, plot.x + k, y);
      // A level step across the column, joined to the next by a vertical. The whole edge is
      // stroked once at the end, so a translucent colour does not darken where steps meet.
      cairo_line_to(cr, plot.x + k + 1.0, y);
      drawing = true;
    }
    cairo_stroke(cr);
  }
}

// Sample by sample, for signals shorter than the plot is wide.
void stroke_samples(Canvas& canvas, const Rect& plot, const Range& values,
                    std::span<const float> signal, const PictureData& data) {
  cairo_t* cr = canvas.cr();
  for (size_t n = 0; n < signal.size(); ++n) {
    // The middle of the sample's span: at 8000 Hz sample 0 stands at 0.0625 ms of its 0.125 ms.
    const double x = map_x(plot, data.time, (static_cast<double>(n) + 0.5) / data.rate);
    const double y = map_y(plot, values, signal[n]);
    if (n == 0) cairo_move_to(cr, x, y);
    else cairo_line_to(cr, x, y);
  }
  cairo_stroke(cr);
}

}  // namespace

// With `grid` set, call it before drawing the data, which the grid would otherwise cover, and
// outside a clip to the plot, which would cut the marks and labels below. The error strip, lowest
// of the four panels, carries the labels for those above, which share its left edge and width.
void draw_time_axis(Canvas& canvas, const Rect& plot, const Range& time, bool labels, bool grid) {
  canvas.font(11.0);
  const std::vector<double> values = ticks(canvas, time, plot.w, canvas.t(28.0), true);
  const double step = tick_step(values);
  canvas.dash(0.0);
  for (const double t : values) {
    const double x = std::round(map_x(plot, time, t)) + 0.5;
    canvas.line_width(1.0);
    if (grid) {
      canvas.colour(palette::kGrid);
      canvas.line(x, plot.y, x, plot.bottom());
    }
    canvas.colour(palette::kMuted);
    canvas.line(x, plot.bottom(), x, plot.bottom() + canvas.u(4.0));
    if (labels) {
      canvas.colour(palette::kInk);
      canvas.text(x, plot.bottom() + canvas.t(13.0), tick_label(t, step), Align::kCentre);
    }
  }
  if (labels) {
    canvas.font(12.0);
    canvas.colour(palette::kInk);
    canvas.text(plot.x + plot.w / 2.0, plot.bottom() + canvas.t(31.0), "time (s)", Align::kCentre);
  }
}

void draw_value_axis(Canvas& canvas, const Rect& plot, const Range& values, const char* title,
                     const char* short_title, bool grid) {
  canvas.font(11.0);
  const std::vector<double> marks = ticks(canvas, values, plot.h, canvas.t(10.0), false);
  const double step = tick_step(marks);
  canvas.dash(0.0);
  canvas.line_width(1.0);
  double widest = 0.0;
  for (const double v : marks) {
    const double y = std::round(map_y(plot, values, v)) + 0.5;
    if (grid) {
      canvas.colour(palette::kGrid);
      canvas.line(plot.x, y, plot.right(), y);
    }
    canvas.colour(palette::kMuted);
    canvas.line(plot.x - canvas.u(4.0), y, plot.x, y);
    canvas.colour(palette::kInk);
    const std::string label = tick_label(v, step);
    widest = std::max(widest, canvas.text_width(label));
    canvas.text(plot.x - canvas.t(7.0), y, label, Align::kEnd);
  }
  canvas.font(12.0);
  canvas.colour(palette::kInk);
  const std::string fitted = canvas.fit(title, short_title, plot.h);
  // Clears the longest label, measured above in the labels' own font: at text scale 1, labels 30
  // wide place the title 7 + 30 + 12 = 49 left of the plot.
  canvas.vertical_text(plot.x - canvas.t(7.0) - widest - canvas.t(12.0), plot.y + plot.h / 2.0, fitted);
}

void draw_panel_title(Canvas& canvas, const Rect& plot, std::string_view title, std::string_view short_title) {
  canvas.font(12.0, true);
  canvas.colour(palette::kInk);
  canvas.text(plot.x, plot.y - canvas.t(10.0), canvas.fit(title, short_title, plot.w), Align::kStart);
}

void draw_waveforms(Canvas& canvas, const Rect& plot, const PictureData& data) {
  const Range values{-1.1, 1.1};
  fill_background(canvas, plot);
  draw_value_axis(canvas, plot, values, "amplitude (full scale)", "amplitude", true);
  draw_time_axis(canvas, plot, data.time, false, true);

  cairo_t* cr = canvas.cr();
  // The clip cuts curves and marks that leave the plot; the axes come before it because their
  // marks lie outside. cairo_restore() lifts it and brings back the earlier colour, width and
  // dash, so the border sets its own.
  cairo_save(cr);
  cairo_rectangle(cr, plot.x, plot.y, plot.w, plot.h);
  cairo_clip(cr);

  const PictureSignals& signals = *data.signals;
  // As lines, the source goes first and wider, so that it shows on both sides of the decoded line
  // where they coincide. As envelopes the order turns: decoded fill below, source outline on top.
  if (signals.line_mode()) {
    canvas.dash(0.0);
    canvas.line_width(1.6);
    canvas.colour(palette::kSource, 0.9);
    stroke_samples(canvas, plot, values, signals.source, data);
    canvas.line_width(1.2);
    canvas.colour(palette::kDecoded, 0.85);
    stroke_samples(canvas, plot, values, signals.decoded, data);
  } else {
    canvas.colour(palette::kDecoded, 0.6);
    fill_envelope(canvas, plot, values, signals.decoded_ranges);
    canvas.dash(0.0);
    canvas.line_width(0.9);
    canvas.colour(palette::kSource, 0.85);
    stroke_envelope(canvas, plot, values, signals.source_ranges);
  }

  // The decoder's limits, and a mark at every column where it sat there.
  const models::ModelLimits limits = data.figures->limits;
  // Divided by full scale to match the signals' units: a limit of 1024 with a full scale of 2048
  // lies at 0.5.
  const double high_y = map_y(plot, values, limits.max / data.figures->full_scale());
  const double low_y = map_y(plot, values, limits.min / data.figures->full_scale());
  canvas.colour(palette::kClip, 0.7);
  canvas.line_width(1.0);
  canvas.dash(4.0);
  canvas.line(plot.x, std::round(high_y) + 0.5, plot.right(), std::round(high_y) + 0.5);
  canvas.line(plot.x, std::round(low_y) + 0.5, plot.right(), std::round(low_y) + 0.5);
  canvas.dash(0.0);
  const std::vector<ColumnHits>& hits = signals.limit_hits;
  canvas.colour(palette::kClip);
  canvas.line_width(2.0);
  for (size_t c = 0; c < hits.size(); ++c) {
    const double x = plot.x + static_cast<double>(c) + 0.5;
    // Crosses the limit line, from 3 units inside to 7 outside; a column that hit both limits gets
    // two marks.
    if (hits[c].at_high) canvas.line(x, high_y + canvas.u(3.0), x, high_y - canvas.u(7.0));
    if (hits[c].at_low) canvas.line(x, low_y - canvas.u(3.0), x, low_y + canvas.u(7.0));
  }
  cairo_restore(cr);
  stroke_border(canvas, plot);
}

// The image is painted unscaled, one cell per pixel, so columns and rows must match the plot's
// size; render_png() sees to it by refusing an analysis measured for another shape.
void draw_spectrogram(Canvas& canvas, const Rect& plot, const Spectrogram& spectrogram,
                      const PictureData& data) {
  const int columns = spectrogram.columns;
  const int rows = spectrogram.rows;

  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(columns, 1), std::max(rows, 1));
  cairo_surface_flush(image);
  unsigned char* pixels = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  // Null when cairo could not make the surface; painting it then puts the context in an error
  // state, which png_of() reports.
  if (pixels != nullptr) {
    const double range = kSpectrogramTopDbfs - kSpectrogramBottomDbfs;
    for (int row = 0; row < spectrogram.rows; ++row) {
      // stride counts bytes and may exceed 4 * columns, so rows are stepped on the byte pointer.
      auto* line = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(row) * stride);
      for (int column = 0; column < spectrogram.columns; ++column) {
        // Row 0 is the image's top, so it has to hold the highest frequencies to agree with the
        // axis drawn below.
        const float db = spectrogram.dbfs[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
        const Rgb c = inferno((db - kSpectrogramBottomDbfs) / range);
        // CAIRO_FORMAT_RGB24 wants red in bits 16 to 23, green in 8 to 15, blue in 0 to 7: (1,
        // 0.5, 0) becomes 0xFF8000.
        line[column] = (static_cast<uint32_t>(std::lround(c.r * 255)) << 16) |
                       (static_cast<uint32_t>(std::lround(c.g * 255)) << 8) |
                       static_cast<uint32_t>(std::lround(c.b * 255));
      }
    }
  }
  // Cairo must be told of pixels written directly, just as it must flush before they are touched.
  cairo_surface_mark_dirty(image);
  cairo_set_source_surface(canvas.cr(), image, plot.x, plot.y);
  cairo_paint(canvas.cr());
  cairo_surface_destroy(image);

  const Range kilohertz{0.0, spectrogram.top_hz / 1000.0};
  draw_value_axis(canvas, plot, kilohertz, "frequency (kHz)", "kHz", false);
  draw_time_axis(canvas, plot, data.time, false, false);

  // The kept band's edge.
  const double y = std::round(map_y(plot, kilohertz, data.report->kept_band_hz / 1000.0)) + 0.5;
  canvas.colour(palette::kWhite, 0.85);
  canvas.line_width(1.0);
  canvas.dash(5.0);
  canvas.line(plot.x, y, plot.right(), y);
  canvas.dash(0.0);
  canvas.font(11.0);
  const std::string label = "kept band below " + tick_label(data.report->kept_band_hz / 1000.0, 0.01) + " kHz";
  const double width = canvas.text_width(label) + canvas.t(8.0);
  const double height = canvas.font_height() + canvas.t(2.0);
  canvas.colour({0.0, 0.0, 0.0}, 0.55);
  // The box is 8 wider than the text and ends 4 from the plot's edge, the text 8 from it: 4 of
  // padding on each side. Its lower edge stays 2 above the line.
  canvas.fill_rect({plot.right() - width - canvas.t(4.0), y - height - canvas.t(2.0), width, height});
  canvas.colour(palette::kWhite);
  canvas.text(plot.right() - canvas.t(8.0), y - height / 2.0 - canvas.t(2.0), label, Align::kEnd);
  stroke_border(canvas, plot);
}

void draw_colour_bar(Canvas& canvas, const Rect& bar) {
  const int rows = std::max(1, static_cast<int>(bar.h));
  for (int row = 0; row < rows; ++row) {
    // Sampled at row centres, loudest on top: 4 rows give 0.875, 0.625, 0.375, 0.125. The bar
    // reads true as long as its axis spans the two constants that scale the spectrogram's colours.
    const double t = 1.0 - (row + 0.5) / rows;
    canvas.colour(inferno(t));
    canvas.fill_rect({bar.x, bar.y + row, bar.w, 1.0});
  }
  stroke_border(canvas, bar);
  const Range levels{kSpectrogramBottomDbfs, kSpectrogramTopDbfs};
  canvas.font(11.0);
  const std::vector<double> marks = ticks(canvas, levels, bar.h, canvas.t(14.0), false);
  const double step = tick_step(marks);
  double widest = 0.0;
  canvas.line_width(1.0);
  for (const double v : marks) {
    const double y = std::round(map_y(bar, levels, v)) + 0.5;
    canvas.colour(palette::kMuted);
    canvas.line(bar.right(), y, bar.right() + canvas.u(4.0), y);
    canvas.colour(palette::kInk);
    const std::string label = tick_label(v, step);
    widest = std::max(widest, canvas.text_width(label));
    canvas.text(bar.right() + canvas.t(7.0), y, label, Align::kStart);
  }
  canvas.font(12.0);
  canvas.vertical_text(bar.right() + canvas.t(7.0) + widest + canvas.t(12.0), bar.y + bar.h / 2.0,
                       canvas.fit("level (dBFS)", bar.h));
}

void draw_error_levels(Canvas& canvas, const Rect& plot, const PictureData& data) {
  const Range levels{kLevelBottomDbfs, kLevelTopDbfs};
  fill_background(canvas, plot);
  draw_value_axis(canvas, plot, levels, "RMS level (dBFS)", "dBFS", true);
  draw_time_axis(canvas, plot, data.time, true, true);

  const int columns = static_cast<int>(plot.w);
  const int64_t per_segment = data.report->segment_samples;
  const std::vector<SegmentEnergy>& segments = data.signals->segments;
  const int64_t segment_count = static_cast<int64_t>(segments.size());
  // Below the scale, so a column without samples or power falls under the plot's lower edge, where
  // the clip hides it.
  std::vector<double> signal_db(static_cast<size_t>(columns), kLevelBottomDbfs - 10.0);
  std::vector<double> error_db(static_cast<size_t>(columns), kLevelBottomDbfs - 10.0);
  for (int c = 0; c < columns && segment_count > 0; ++c) {
    // The segments under the column's stretch of samples, at least the one
    // under its centre.
    const int64_t begin = data.length * c / columns;
    // For 1000 samples, 10 columns and segments of 64, column 1 covers samples 100 to 199 and
    // takes segments 1 to 3 whole. With fewer samples than columns the range could be empty, hence
    // begin + 1.
    const int64_t end = std::max(begin + 1, data.length * (c + 1) / columns);
    const int64_t first = std::min(segment_count - 1, begin / per_segment);
    const int64_t last = std::min(segment_count - 1, (end - 1) / per_segment);
    double signal = 0.0;
    double error = 0.0;
    int64_t samples = 0;
    for (int64_t s = first; s <= last; ++s) {
      signal += segments[static_cast<size_t>(s)].signal;
      error += segments[static_cast<size_t>(s)].error;
      // The last segment may be short: with 1000 samples in segments of 64, segment 15 counts 1000
      // - 960 = 40.
      samples += std::min(per_segment, data.length - s * per_segment);
    }
    if (samples <= 0) continue;
    const auto to_db = [&](double energy) {
      // Mean square over the segments, so 10 log10 gives the RMS level: 0.01 is -20 dB. Energies
      // are added before the logarithm; averaging decibels would give another result.
      const double power = energy / static_cast<double>(samples);
      return power > 0.0 ? 10.0 * std::log10(power) : kLevelBottomDbfs - 10.0;
    };
    signal_db[static_cast<size_t>(c)] = to_db(signal);
    error_db[static_cast<size_t>(c)] = to_db(error);
  }

  cairo_t* cr = canvas.cr();
  cairo_save(cr);
  cairo_rectangle(cr, plot.x, plot.y, plot.w, plot.h);
  cairo_clip(cr);
  const auto fill_levels = [&](const std::vector<double>& db, const Rgb& colour, double alpha) {
    if (columns <= 0) return;
    cairo_move_to(cr, plot.x, plot.bottom());
    for (int c = 0; c < columns; ++c) {
      // Clamped to 5 dB beyond the scale, which keeps extreme levels close to the plot yet outside
      // it.
      const double y = map_y(plot, levels, std::clamp(db[static_cast<size_t>(c)], kLevelBottomDbfs - 5.0, kLevelTopDbfs + 5.0));
      cairo_line_to(cr, plot.x + c, y);
      cairo_line_to(cr, plot.x + c + 1, y);
    }
    cairo_line_to(cr, plot.right(), plot.bottom());
    cairo_close_path(cr);
    canvas.colour(colour, alpha);
    cairo_fill(cr);
  };
  // The signal goes first: both fills are translucent, so it shows through the error laid over it.
  fill_levels(signal_db, palette::kSignalLevel, 0.55);
  fill_levels(error_db, palette::kErrorLevel, 0.6);
  cairo_restore(cr);
  stroke_border(canvas, plot);
}

}  // namespace voxkiln::report
