/*
 * Draws text, lines and rectangles on a cairo context and picks the tick positions of an axis.
 * Positions and widths are passed to cairo as they come, while font sizes, line widths and dashes
 * are first scaled by the canvas's units. Text goes through valid_utf8 before it is measured or
 * drawn. Measuring uses the context's current font, so font() has to be called before fit(),
 * wrap() or ticks() for their results to match what is drawn. ticks() measures the strings
 * tick_label() makes, so labels must be drawn from that same function.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "fonts.h"
#include "utf8.h"

namespace voxkiln::report {

// The context is neither referenced nor destroyed here, so it must outlive the canvas.
Canvas::Canvas(cairo_t* cr, double unit) : cr_(cr), unit_(unit), text_unit_(text_unit_of(unit)) {}

void Canvas::font(double size, bool bold) {
  select_dejavu_sans(cr_, bold);
  cairo_set_font_size(cr_, t(size));
}

double Canvas::font_height() const {
  cairo_font_extents_t extents;
  cairo_font_extents(cr_, &extents);
  return extents.ascent + extents.descent;
}

// The advance, not the inked width, so that spaces at the ends count too.
double Canvas::text_width(std::string_view text) const {
  const std::string valid = valid_utf8(text);
  cairo_text_extents_t extents;
  cairo_text_extents(cr_, valid.c_str(), &extents);
  return extents.x_advance;
}

// Text that fits comes back whole. The ellipsis alone is the last resort and is returned even
// where it is wider than `width`.
std::string Canvas::fit(std::string_view text, double width) const {
  const std::string valid = valid_utf8(text);
  if (text_width(valid) <= width) return valid;
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  // Keep the end of the text (a file's name matters more than its folder):
  // the smallest number of leading characters to drop, found by halving,
  // since the width only shrinks as more are dropped.
  std::vector<size_t> starts;  // byte offsets of the characters
  // Continuation bytes (10xxxxxx) are skipped, so a cut never splits a character: of C3 A9 only C3
  // is recorded.
  for (size_t i = 0; i < valid.size(); ++i) {
    if ((static_cast<unsigned char>(valid[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  const auto candidate = [&](size_t k) { return std::string(kEllipsis) + valid.substr(starts[k]); };
  // Dropping nothing has already failed, so the search starts at one. With five characters the
  // first try drops 3; if that fits, 2 is tried next, and if that doesn't, 3 is the answer.
  size_t low = 1;
  size_t high = starts.size();  // dropping everything: the ellipsis alone
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (text_width(candidate(middle)) <= width) high = middle;
    else low = middle + 1;
  }
  return high < starts.size() ? candidate(high) : std::string(kEllipsis);
}

void Canvas::text(double x, double y, std::string_view text, Align align) {
  const std::string valid = valid_utf8(text);
  cairo_text_extents_t extents;
  cairo_text_extents(cr_, valid.c_str(), &extents);
  // The font's extents, not the string's: labels with and without descenders then share a baseline
  // at the same y.
  cairo_font_extents_t font;
  cairo_font_extents(cr_, &font);
  double left = x;
  if (align == Align::kCentre) left = x - extents.x_advance / 2.0;
  if (align == Align::kEnd) left = x - extents.x_advance;
  // Baseline so that the font's ascent-to-descent box is centred on y.
  const double baseline = y + (font.ascent - font.descent) / 2.0;
  cairo_move_to(cr_, left, baseline);
  cairo_show_text(cr_, valid.c_str());
  // Showing text leaves a current point after the last glyph; clearing it keeps later paths from
  // starting there.
  cairo_new_path(cr_);
}

// The origin is moved before the turn, so the text is centred on (x, y) itself. With y pointing
// down, the negative angle turns it counter-clockwise.
void Canvas::vertical_text(double x, double y, std::string_view text) {
  cairo_save(cr_);
  cairo_translate(cr_, x, y);
  cairo_rotate(cr_, -std::numbers::pi / 2.0);
  this->text(0.0, 0.0, text, Align::kCentre);
  cairo_restore(cr_);
}

// Runs of spaces count as one, and text without words gives no lines. A word too wide for a line
// gets its own and is shortened by fit().
std::vector<std::string> Canvas::wrap(std::string_view text, double width) const {
  std::vector<std::string> lines;
  std::string current;
  size_t i = 0;
  const std::string valid = valid_utf8(text);
  while (i < valid.size()) {
    const size_t space = valid.find(' ', i);
    const std::string word = valid.substr(i, space == std::string::npos ? std::string::npos : space - i);
    i = space == std::string::npos ? valid.size() : space + 1;
    if (word.empty()) continue;
    const std::string candidate = current.empty() ? word : current + " " + word;
    if (current.empty() || text_width(candidate) <= width) {
      current = candidate;
    } else {
      lines.push_back(fit(current, width));
      current = word;
    }
  }
  if (!current.empty()) lines.push_back(fit(current, width));
  return lines;
}

void Canvas::colour(const Rgb& rgb, double alpha) {
  cairo_set_source_rgba(cr_, rgb.r, rgb.g, rgb.b, alpha);
}

void Canvas::line_width(double units) { cairo_set_line_width(cr_, u(units)); }

// An empty pattern turns dashing off, whereas one of zero lengths would put the context into an
// error state.
void Canvas::dash(double units) {
  if (units <= 0.0) {
    cairo_set_dash(cr_, nullptr, 0, 0.0);
  } else {
    const double pattern[] = {u(units), u(units)};
    cairo_set_dash(cr_, pattern, 2, 0.0);
  }
}

void Canvas::fill_rect(const Rect& r) {
  cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
  cairo_fill(cr_);
}

void Canvas::stroke_rect(const Rect& r) {
  cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
  cairo_stroke(cr_);
}

void Canvas::line(double x0, double y0, double x1, double y1) {
  cairo_move_to(cr_, x0, y0);
  cairo_line_to(cr_, x1, y1);
  cairo_stroke(cr_);
}

// Step 0.25 gives 0.25, then 2.5, then 25, which is whole: two decimals, so 0.5 becomes "0.50".
// The tolerance absorbs binary rounding, and six decimals is the limit.
std::string tick_label(double value, double step) {
  int decimals = 0;
  while (decimals < 6 && std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6) {
    ++decimals;
  }
  if (std::abs(value) < step * 1e-6) value = 0.0;  // no "-0"
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

double tick_step(const std::vector<double>& ticks) {
  return ticks.size() >= 2 ? ticks[1] - ticks[0] : 0.0;
}

// For 0 to 100 over 400 pixels with 50 needed per label, steps 1, 2, 5 and 10 give at most 40
// pixels; 20 gives 80 and is taken. An empty or NaN range gives no ticks.
std::vector<double> ticks(const Canvas& canvas, const Range& range, double pixels, double gap,
                          bool horizontal_labels) {
  std::vector<double> values;
  if (!(range.span() > 0.0) || !(pixels > 0.0)) return values;
  const double label_height = canvas.font_height();
  // A power of ten at or below a twentieth of the span, so the first step tried cuts it into at
  // least 20 parts.
  double magnitude = std::pow(10.0, std::floor(std::log10(range.span() / 20.0)));
  static constexpr double kMultiples[] = {1.0, 2.0, 5.0};
  for (int attempt = 0; attempt < 60; ++attempt) {
    const double step = magnitude * kMultiples[attempt % 3];
    if (attempt % 3 == 2) magnitude *= 10.0;
    values.clear();
    // The tolerances keep end ticks that rounding pushes just outside: 0.1 added up three times
    // slightly exceeds 0.3.
    for (double v = std::ceil(range.low / step - 1e-9) * step; v <= range.high + step * 1e-9; v += step) {
      values.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    }
    double widest = 0.0;
    for (const double v : values) widest = std::max(widest, canvas.text_width(tick_label(v, step)));
    const double needed = (horizontal_labels ? widest : label_height) + gap;
    if (step / range.span() * pixels >= needed) return values;
  }
  values.clear();
  return values;
}

}  // namespace voxkiln::report
