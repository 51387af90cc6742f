// The figures as the table and the JSON print them, derived in one place so
// that both say the same: levels in dBFS and per cent of full scale, delays
// in milliseconds too.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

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

inline int64_t limit_hits(const ModelFigures& f) { return f.levels.at_min + f.levels.at_max; }

}  // namespace voxkiln::report
