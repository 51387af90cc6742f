// The figures as the table and the JSON print them, derived in one place so
// that both say the same: levels in dBFS and per cent of full scale, delays
// in milliseconds too.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "analysis.h"

namespace voxkiln::report {

// 20 log10 of a magnitude on full scale 1.0; -infinity for 0.
inline double to_dbfs(double magnitude) {
  return magnitude > 0.0 ? 20.0 * std::log10(magnitude)
                         : -std::numeric_limits<double>::infinity();
}

inline double peak_dbfs(const ModelFigures& f) { return to_dbfs(f.levels.peak / f.full_scale()); }
inline double gain_db(const ModelFigures& f) { return to_dbfs(std::abs(f.alignment.gain)); }
inline double delay_ms(const ModelFigures& f, double rate) {
  return 1000.0 * static_cast<double>(f.alignment.delay) / rate;
}
inline double dc_whole_percent(const ModelFigures& f) { return 100.0 * f.levels.dc_whole / f.full_scale(); }
inline double dc_worst_percent(const ModelFigures& f) {
  return 100.0 * f.levels.dc_worst_window / f.full_scale();
}
// A figure with `decimals` places, as the table and the picture print it:
// "n/a" for NaN, "inf" and "-inf" for the infinities.
inline std::string format_figure(double value, int decimals) {
  if (std::isnan(value)) return "n/a";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // A value that rounds to zero prints as "0.00", not "-0.00".
  if (std::strtod(text, nullptr) == 0.0) std::snprintf(text, sizeof text, "%.*f", decimals, 0.0);
  return text;
}

// The ways of writing a figure, longest first, for a column too narrow for
// the first: format_figure's with `decimals` places, then with fewer, then
// to three significant digits with a k, M, G or T suffix (from 1000 up),
// then in scientific notation. A figure that is not finite has one form.
inline std::vector<std::string> figure_forms(double value, int decimals) {
  std::vector<std::string> forms;
  for (int d = decimals; d >= 0; --d) forms.push_back(format_figure(value, d));
  if (!std::isfinite(value)) return forms;
  char text[64];
  const double magnitude = std::fabs(value);
  if (magnitude >= 999.5) {
    constexpr const char* kSuffixes = "kMGT";
    double scaled = value;
    int suffix = -1;
    while (std::fabs(scaled) >= 999.5 && suffix < 3) {
      scaled /= 1000.0;
      ++suffix;
    }
    const double size = std::fabs(scaled);
    const int places = size < 9.995 ? 2 : size < 99.95 ? 1 : 0;
    for (int d = places; d >= 0; --d) {
      std::snprintf(text, sizeof text, "%.*f%c", d, scaled, kSuffixes[suffix]);
      forms.emplace_back(text);
    }
  }
  for (int d = 2; d >= 0; --d) {
    std::snprintf(text, sizeof text, "%.*e", d, value);
    forms.emplace_back(text);
  }
  return forms;
}

// The longest of figure_forms() that fits in `width` characters (the
// shortest when none does).
inline std::string fitted_figure(double value, int decimals, size_t width) {
  const std::vector<std::string> forms = figure_forms(value, decimals);
  for (const std::string& form : forms) {
    if (form.size() <= width) return form;
  }
  return forms.back();
}

// The share of the noise-to-mask ratio's frames where the error is heard in
// some band, in per cent.
inline double disturbed_percent(const ModelFigures& f) { return 100.0 * f.error.noise_to_mask.disturbed_share; }

inline int64_t limit_hits(const ModelFigures& f) { return f.levels.at_min + f.levels.at_max; }

}  // namespace voxkiln::report
