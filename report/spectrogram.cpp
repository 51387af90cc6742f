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

// The frames in the order their samples go by: column by column, each
// column's frames spread over its stretch; their powers summed per column
// and the column's rows written once its last frame is in.
struct SpectrogramMeter::Frames {
  Frames(int64_t signal_length, double rate, int columns, int rows)
      : length(signal_length),
        size(spectrogram_frame_size(rate)),
        bins(size / 2 + 1),
        fft(size),
        window(blackman_harris_window(size)),
        frame(static_cast<size_t>(size)),
        spectrum(static_cast<size_t>(bins)),
        power(static_cast<size_t>(bins), 0.0) {
    result.columns = std::max(columns, 0);
    result.rows = std::max(rows, 0);
    result.top_hz = rate / 2.0;
    result.dbfs.assign(static_cast<size_t>(result.columns) * static_cast<size_t>(result.rows),
                       static_cast<float>(kFloorDbfs));
    // A full-scale sine puts (sum of the window / 2)^2 into its bin: that is
    // 0 dBFS.
    double window_sum = 0.0;
    for (const float w : window) window_sum += w;
    full_scale_power = (window_sum / 2.0) * (window_sum / 2.0);
    if (length <= 0) column = result.columns;  // nothing to analyse: every cell at the floor
    else start_column();
  }

  // The current column's stretch and its number of frames.
  void start_column() {
    if (column >= result.columns || result.rows == 0) {
      column = result.columns;
      return;
    }
    begin = static_cast<double>(length) * column / result.columns;
    end = static_cast<double>(length) * (column + 1) / result.columns;
    frames = std::clamp(static_cast<int>((end - begin) / (size / 2.0)), 1, kFramesPerColumn);
    frame_index = 0;
  }

  int64_t frame_start() const {
    const double centre = begin + (end - begin) * (frame_index + 0.5) / frames;
    return static_cast<int64_t>(std::floor(centre)) - size / 2;
  }

  // Analyses every frame whose samples have all been given (all frames
  // when `last`), then lets go of the samples before the next one.
  void analyse(bool last) {
    const int64_t given = held_begin + static_cast<int64_t>(held.size());
    while (column < result.columns) {
      const int64_t start = frame_start();
      if (!last && given < std::min(start + size, length)) break;
      for (int i = 0; i < size; ++i) {
        const int64_t n = start + i;
        const float value = n >= 0 && n < std::min(length, given) ? held[static_cast<size_t>(n - held_begin)] : 0.0f;
        frame[static_cast<size_t>(i)] = value * window[static_cast<size_t>(i)];
      }
      fft.forward(frame.data(), spectrum.data());
      for (int b = 0; b < bins; ++b) power[static_cast<size_t>(b)] += std::norm(spectrum[static_cast<size_t>(b)]);
      if (++frame_index == frames) {
        write_column();
        ++column;
        start_column();
      }
    }
    const int64_t keep_from = column < result.columns ? std::clamp<int64_t>(frame_start(), held_begin, given) : given;
    held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(keep_from - held_begin));
    held_begin = keep_from;
  }

  // Each pixel row stands for a stretch of frequencies: the mean of the
  // spectrum, linearly interpolated between bins, over that stretch. (Mean
  // of whole bins or plain interpolation would make a sweep's level beat
  // as it crosses rows and bins of slightly different widths.)
  void write_column() {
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
    std::fill(power.begin(), power.end(), 0.0);
  }

  Spectrogram result;
  int64_t length;
  int size;
  int bins;
  RealFft fft;
  std::vector<float> window;
  double full_scale_power = 0.0;
  std::vector<float> frame;
  std::vector<std::complex<float>> spectrum;
  std::vector<double> power;
  int column = 0;
  double begin = 0.0;
  double end = 0.0;
  int frames = 1;
  int frame_index = 0;
  std::vector<float> held;  // the signal from held_begin on, as far as given
  int64_t held_begin = 0;
};

SpectrogramMeter::SpectrogramMeter(int64_t length, double rate, int columns, int rows)
    : frames_(std::make_unique<Frames>(length, rate, columns, rows)) {}

SpectrogramMeter::~SpectrogramMeter() = default;

void SpectrogramMeter::add(std::span<const float> block) {
  // In pieces, so that a whole signal given at once is not copied whole.
  constexpr size_t kPiece = size_t{1} << 16;
  for (size_t at = 0; at < block.size(); at += kPiece) {
    const std::span<const float> piece = block.subspan(at, std::min(kPiece, block.size() - at));
    frames_->held.insert(frames_->held.end(), piece.begin(), piece.end());
    frames_->analyse(false);
  }
}

Spectrogram SpectrogramMeter::finish() {
  frames_->analyse(true);
  return std::move(frames_->result);
}

Spectrogram compute_spectrogram(std::span<const float> signal, double rate, int columns, int rows) {
  SpectrogramMeter meter(static_cast<int64_t>(signal.size()), rate, columns, rows);
  meter.add(signal);
  return meter.finish();
}

}  // namespace voxkiln::report
