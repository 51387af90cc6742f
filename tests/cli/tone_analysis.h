// Measures a tone in decoded sound: its frequency from the zero crossings,
// and its level and signal-to-noise ratio from a least-squares sine fit at
// that frequency. The first and last tenth are left out, where filters and
// codecs settle.
#pragma once

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

namespace tone_analysis {

struct ToneFit {
  double frequency = 0;  // Hz
  double amplitude = 0;  // on the samples' own scale
  double snr_db = 0;     // the fitted sine against everything else
};

inline ToneFit fit_tone(std::span<const float> all, int rate) {
  const size_t skip = all.size() / 10;
  const std::span<const float> x = all.subspan(skip, all.size() - 2 * skip);
  ToneFit fit;
  // Frequency: rising zero crossings, each placed by linear interpolation,
  // over the span from the first to the last.
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      const double at = double(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return fit;
  fit.frequency = (crossings - 1) * rate / (last - first);
  // Level: a sine and a cosine at that frequency fitted by least squares.
  double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0, xx = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double phase = 2 * std::numbers::pi * fit.frequency * double(i) / rate;
    const double s = std::sin(phase), c = std::cos(phase);
    ss += s * s, cc += c * c, sc += s * c, xs += x[i] * s, xc += x[i] * c, xx += double(x[i]) * x[i];
  }
  const double det = ss * cc - sc * sc;
  const double a = (xs * cc - xc * sc) / det;
  const double b = (xc * ss - xs * sc) / det;
  fit.amplitude = std::hypot(a, b);
  const double signal = a * xs + b * xc;  // energy of the fitted part
  fit.snr_db = 10 * std::log10(signal / std::max(xx - signal, 1e-30));
  return fit;
}

}  // namespace tone_analysis
