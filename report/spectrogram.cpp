#include "spectrogram.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "fft.h"

namespace voxkiln::report {
namespace {

constexpr double kFrameSeconds = 0.032;
// Levels below this are drawn as the floor; log10 of 0 is never taken.
constexpr double kFloorDbfs = -200.0;

// The four-term Blackman-Harris window: side lobes below -92 dB, so that a
// loud tone does not smear a halo over the colour scale's 100 dB.
std::vector<float> blackman_harris_window(int size) {
  std::vector<float> window(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) {
    const double phase = 2.0 * std::numbers::pi * i / size;
    window[static_cast<size_t>(i)] = static_cast<float>(
        0.35875 - 0.48829 * std::cos(phase) + 0.14128 * std::cos(2 * phase) - 0.01168 * std::cos(3 * phase));
  }
  return window;
}

}  // namespace

int spectrogram_frame_size(double rate) {
  const double wanted = std::max(64.0, kFrameSeconds * rate);
  return std::clamp(1 << static_cast<int>(std::lround(std::log2(wanted))), 64, 8192);
}

Spectrogram compute_spectrogram(std::span<const float> signal, double rate, int columns, int rows) {
  const int64_t length = static_cast<int64_t>(signal.size());
  Spectrogram result;
  result.columns = std::max(columns, 0);
  result.rows = std::max(rows, 0);
  result.top_hz = rate / 2.0;
  result.dbfs.assign(static_cast<size_t>(result.columns) * static_cast<size_t>(result.rows),
                     static_cast<float>(kFloorDbfs));
  if (length <= 0 || result.columns == 0 || result.rows == 0) return result;

  const int size = spectrogram_frame_size(rate);
  const int bins = size / 2 + 1;
  RealFft fft(size);
  const std::vector<float> window = blackman_harris_window(size);
  // A full-scale sine puts (sum of the window / 2)^2 into its bin: that is
  // 0 dBFS.
  double window_sum = 0.0;
  for (const float w : window) window_sum += w;
  const double full_scale_power = (window_sum / 2.0) * (window_sum / 2.0);

  std::vector<float> frame(static_cast<size_t>(size));
  std::vector<std::complex<float>> spectrum(static_cast<size_t>(bins));
  std::vector<double> power(static_cast<size_t>(bins));

  for (int column = 0; column < result.columns; ++column) {
    const double begin = static_cast<double>(length) * column / result.columns;
    const double end = static_cast<double>(length) * (column + 1) / result.columns;
    const int frames = std::clamp(static_cast<int>((end - begin) / (size / 2.0)), 1, kFramesPerColumn);
    std::fill(power.begin(), power.end(), 0.0);
    for (int f = 0; f < frames; ++f) {
      const double centre = begin + (end - begin) * (f + 0.5) / frames;
      const int64_t start = static_cast<int64_t>(std::floor(centre)) - size / 2;
      for (int i = 0; i < size; ++i) {
        const int64_t n = start + i;
        const float value = n >= 0 && n < length ? signal[static_cast<size_t>(n)] : 0.0f;
        frame[static_cast<size_t>(i)] = value * window[static_cast<size_t>(i)];
      }
      fft.forward(frame.data(), spectrum.data());
      for (int b = 0; b < bins; ++b) power[static_cast<size_t>(b)] += std::norm(spectrum[static_cast<size_t>(b)]);
    }

    // Each pixel row stands for a stretch of frequencies: the mean of the
    // spectrum, linearly interpolated between bins, over that stretch. (Mean
    // of whole bins or plain interpolation would make a sweep's level beat
    // as it crosses rows and bins of slightly different widths.)
    const auto interpolated = [&](double bin) {
      const int below = std::clamp(static_cast<int>(std::floor(bin)), 0, bins - 2);
      const double t = std::clamp(bin - below, 0.0, 1.0);
      return (1.0 - t) * power[static_cast<size_t>(below)] + t * power[static_cast<size_t>(below + 1)];
    };
    for (int row = 0; row < result.rows; ++row) {
      const double high_bin = (1.0 - static_cast<double>(row) / result.rows) * (bins - 1);
      const double low_bin = (1.0 - static_cast<double>(row + 1) / result.rows) * (bins - 1);
      const int points = static_cast<int>(std::ceil((high_bin - low_bin) * 2.0)) + 1;
      double value = 0.0;
      for (int p = 0; p < points; ++p) {
        value += interpolated(low_bin + (high_bin - low_bin) * (p + 0.5) / points);
      }
      value /= points;
      value /= frames * full_scale_power;
      const double db = value > 0.0 ? std::max(kFloorDbfs, 10.0 * std::log10(value)) : kFloorDbfs;
      result.dbfs[static_cast<size_t>(row) * static_cast<size_t>(result.columns) + static_cast<size_t>(column)] =
          static_cast<float>(db);
    }
  }
  return result;
}

}  // namespace voxkiln::report
