// Drawing helpers over a cairo context: text placed by its edges or centre,
// fitted to a width, rotated for vertical axis titles; plot rectangles and
// the mapping of values into them; tick positions that leave room for their
// labels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <cairo.h>

#include "colour_map.h"

namespace voxkiln::report {

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  double right() const { return x + w; }
  double bottom() const { return y + h; }
};

// A value range drawn along one side of a rectangle.
struct Range {
  double low = 0, high = 1;
  double span() const { return high - low; }
};

// Left to right.
inline double map_x(const Rect& r, const Range& range, double value) {
  return r.x + (value - range.low) / range.span() * r.w;
}
// Bottom to top.
inline double map_y(const Rect& r, const Range& range, double value) {
  return r.bottom() - (value - range.low) / range.span() * r.h;
}

enum class Align { kStart, kCentre, kEnd };

// The smallest font the picture uses, in units, and the fewest pixels it
// may have: text stays readable however small the picture.
inline constexpr double kSmallestFontUnits = 11.0;
inline constexpr double kMinTextPixels = 11.0;

// The text's unit for a picture whose unit is `unit`: the same, but never so
// small that the smallest font falls below kMinTextPixels.
constexpr double text_unit_of(double unit) { return unit > kMinTextPixels / kSmallestFontUnits ? unit : kMinTextPixels / kSmallestFontUnits; }

class Canvas {
 public:
  // `unit` scales every size: 1 for a 1600 x 1000 picture.
  Canvas(cairo_t* cr, double unit);

  cairo_t* cr() const { return cr_; }
  double unit() const { return unit_; }
  double u(double size) const { return size * unit_; }
  // A size that goes with text (a font, a line, the room for a label):
  // text_unit_of(unit) units.
  double t(double size) const { return size * text_unit_; }

  // Font size in text units; the one sans-serif face of the picture.
  void font(double size, bool bold = false);
  double font_height() const;  // ascent + descent of the current font
  double text_width(std::string_view text) const;
  // `text` shortened with an ellipsis to fit `width`.
  std::string fit(std::string_view text, double width) const;
  // `text` when it fits `width`, else `shorter` fitted: a small picture's
  // titles in fewer words.
  std::string fit(std::string_view text, std::string_view shorter, double width) const {
    return text_width(text) <= width ? std::string(text) : fit(shorter, width);
  }
  // Draws `text` with its horizontal anchor at x (start, centre or end) and
  // its vertical centre at y.
  void text(double x, double y, std::string_view text, Align align = Align::kStart);
  // Turned a quarter counter-clockwise, centred on (x, y): a vertical axis
  // title.
  void vertical_text(double x, double y, std::string_view text);
  // Words of `text` broken into lines no wider than `width`.
  std::vector<std::string> wrap(std::string_view text, double width) const;

  void colour(const Rgb& rgb, double alpha = 1.0);
  void line_width(double units);
  void dash(double units);  // 0: solid
  void fill_rect(const Rect& r);
  void stroke_rect(const Rect& r);
  void line(double x0, double y0, double x1, double y1);

 private:
  cairo_t* cr_;
  double unit_;
  double text_unit_;
};

// Tick values for `range` drawn over `pixels`, on a step of 1, 2 or 5 times
// a power of ten, the smallest one whose labels (as tick_label writes them)
// stay at least `gap` pixels apart given the canvas's current font.
std::vector<double> ticks(const Canvas& canvas, const Range& range, double pixels, double gap,
                          bool horizontal_labels);
// A tick's label with as many decimals as the ticks' step needs.
std::string tick_label(double value, double step);
// The step between ticks (0 for fewer than two).
double tick_step(const std::vector<double>& ticks);

// Colours of the picture.
namespace palette {
inline constexpr Rgb kInk = {0.13, 0.13, 0.15};
inline constexpr Rgb kMuted = {0.40, 0.42, 0.46};
inline constexpr Rgb kGrid = {0.86, 0.87, 0.89};
inline constexpr Rgb kPanel = {0.985, 0.985, 0.99};
inline constexpr Rgb kSource = {0.25, 0.27, 0.30};
inline constexpr Rgb kDecoded = {0.12, 0.47, 0.71};
inline constexpr Rgb kClip = {0.84, 0.15, 0.16};
inline constexpr Rgb kSignalLevel = {0.62, 0.65, 0.70};
inline constexpr Rgb kErrorLevel = {0.84, 0.15, 0.16};
inline constexpr Rgb kWhite = {1.0, 1.0, 1.0};
}  // namespace palette

}  // namespace voxkiln::report
