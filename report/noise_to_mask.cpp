// The noise-to-mask ratio (noise_to_mask.h).
#include "noise_to_mask.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "fft.h"

namespace voxkiln::report {

namespace {

// Turns a stream of signal and error samples into a noise-to-mask figure. NoiseToMaskFrames builds
// its band, threshold, spreading and window tables once; add() then fills a frame, has it measured
// when full and slides on by half, while figures() divides the running sums by the frame count.
// The figures can be read wherever the stream stops, and memory does not grow with its length.
// NoiseToMaskMeter forwards to this class, and noise_to_mask() feeds a meter from two vectors.
double bark(double hz) { return 13 * std::atan(0.00076 * hz) + 3.5 * std::atan((hz / 7500) * (hz / 7500)); }

// Schroeder's spreading function, in dB, `dz` Bark above the masker.
double spreading_db(double dz) {
  // Peaks at about 0 dB near dz = 0 and falls more slowly upwards: about -4.3 dB one Bark above
  // the masker, -7.9 dB one Bark below.
  return 15.81 + 7.5 * (dz + 0.474) - 17.5 * std::sqrt(1 + (dz + 0.474) * (dz + 0.474));
}

// The absolute threshold of hearing at `hz`, in dB SPL.
double threshold_in_quiet_db(double hz) {
  const double k = std::max(hz, 20.0) / 1000;
  return 3.64 * std::pow(k, -0.8) - 6.5 * std::exp(-0.6 * (k - 3.3) * (k - 3.3)) + 1e-3 * k * k * k * k;
}

constexpr double kFullScaleSpl = 96;

}  // namespace

// The frame being filled, the tables every frame uses, and the sums so far.
class NoiseToMaskFrames {
 public:
  // Rounding the logarithm picks the frame: 0.032 * 15625 = 500, log2 8.97, gives 2^9 = 512; the
  // floor of 2 keeps at least 4 samples. size_ and bins_ must stay declared ahead of the members
  // sized from them, as members initialise in declaration order.
  NoiseToMaskFrames(double rate, double full_scale)
      : size_(1 << std::max(2, static_cast<int>(std::lround(std::log2(0.032 * rate))))),
        bins_(size_ / 2 + 1),
        band_(bins_, -1),
        fft_(size_),
        window_(size_),
        signal_(size_),
        error_(size_),
        frame_(size_),
        spectrum_(bins_),
        signal_power_(bins_) {
    // Each bin's band, the bands' sizes and their absolute thresholds, as
    // powers of the windowed transform: a full-scale sine at a bin's centre
    // gives (full_scale * size / 4)^2 there.
    for (int k = 1; k < bins_; ++k) {
      // At 15625 Hz bins lie 30.5 Hz apart: bins 1 to 3 fall in band 0, and bin 4, at 122 Hz or
      // 1.2 Bark, opens band 1. DC keeps -1, so loops that index by band start at bin 1.
      band_[k] = static_cast<int>(bark(k * rate / size_));
      bands_ = std::max(bands_, band_[k] + 1);
    }
    const double sine_power = std::pow(full_scale * size_ / 4, 2);
    quiet_.assign(bands_, INFINITY);
    width_.assign(bands_, 0);
    for (int k = 1; k < bins_; ++k) {
      const double t = sine_power * std::pow(10.0, (threshold_in_quiet_db(k * rate / size_) - kFullScaleSpl) / 10);
      quiet_[band_[k]] = std::min(quiet_[band_[k]], t);
      ++width_[band_[k]];
    }
    // From one bin's power to the whole band's, to compare with sums over bins. A band without
    // bins gives infinity times 0, NaN, which measure_frame() keeps out by skipping zero widths.
    for (int b = 0; b < bands_; ++b) quiet_[b] *= width_[b];
    spread_.resize(static_cast<size_t>(bands_) * bands_);
    for (int b = 0; b < bands_; ++b) {
      for (int j = 0; j < bands_; ++j) spread_[static_cast<size_t>(b) * bands_ + j] = std::pow(10.0, spreading_db(b - j) / 10);
    }
    for (int i = 0; i < size_; ++i) window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / size_));
    signal_band_.resize(bands_);
    error_band_.resize(bands_);
  }

  void add(double signal, double error) {
    signal_[filled_] = static_cast<float>(signal);
    error_[filled_] = static_cast<float>(error);
    if (++filled_ < size_) return;
    measure_frame();
    // On by half a frame.
    const int hop = size_ / 2;
    std::copy(signal_.begin() + hop, signal_.end(), signal_.begin());
    std::copy(error_.begin() + hop, error_.end(), error_.begin());
    filled_ -= hop;
  }

  NoiseToMask figures() const {
    if (frames_ == 0) {
      const double none = std::numeric_limits<double>::quiet_NaN();
      return {none, none, 0};
    }
    // The mean is taken on plain ratios and turned to dB last; 1e-30 makes an error of pure
    // silence -300 dB instead of minus infinity.
    return {10 * std::log10(std::max(sum_ / static_cast<double>(frames_), 1e-30)),
            static_cast<double>(disturbed_) / static_cast<double>(frames_), frames_};
  }

 private:
  // frame_ and spectrum_ serve the signal first and the error after, so the signal's powers must
  // be summed before the second transform.
  void measure_frame() {
    for (int i = 0; i < size_; ++i) frame_[i] = signal_[i] * window_[i];
    fft_.forward(frame_.data(), spectrum_.data());
    std::fill(signal_band_.begin(), signal_band_.end(), 0.0);
    double log_sum = 0, linear_sum = 0;
    int counted = 0;
    for (int k = 1; k < bins_; ++k) {
      signal_power_[k] = std::norm(spectrum_[k]);
      signal_band_[band_[k]] += signal_power_[k];
      // Empty bins would bring in log(0); a silent frame counts none and gets flatness 0, thus
      // tonality 0.
      if (signal_power_[k] > 0) {
        log_sum += std::log(signal_power_[k]);
        linear_sum += signal_power_[k];
        ++counted;
      }
    }
    // Spectral flatness in dB: 0 for a flat spectrum.
    const double flatness_db =
        counted > 0 && linear_sum > 0 ? 10 * (log_sum / counted - std::log(linear_sum / counted)) / std::log(10.0) : 0;
    const double tonality = std::min(flatness_db / -60, 1.0);
    for (int i = 0; i < size_; ++i) frame_[i] = error_[i] * window_[i];
    fft_.forward(frame_.data(), spectrum_.data());
    std::fill(error_band_.begin(), error_band_.end(), 0.0);
    for (int k = 1; k < bins_; ++k) error_band_[band_[k]] += std::norm(spectrum_[k]);

    double ratio_sum = 0, worst = 0;
    int counted_bands = 0;
    for (int b = 0; b < bands_; ++b) {
      if (width_[b] == 0) continue;
      double spread_power = 0;
      for (int j = 0; j < bands_; ++j) spread_power += signal_band_[j] * spread_[static_cast<size_t>(b) * bands_ + j];
      // Half tonal (flatness -30 dB) in band 5 gives 0.5 * 19.5 + 0.5 * 5.5 = 12.5 dB.
      const double offset_db = tonality * (14.5 + b) + (1 - tonality) * 5.5;
      // The threshold in quiet keeps the mask above zero when the signal is silent, so the
      // division below holds.
      const double mask = std::max(spread_power * std::pow(10.0, -offset_db / 10), quiet_[b]);
      const double ratio = error_band_[b] / mask;
      ratio_sum += ratio;
      worst = std::max(worst, ratio);
      ++counted_bands;
    }
    sum_ += ratio_sum / counted_bands;
    disturbed_ += worst > 1 ? 1 : 0;
    ++frames_;
  }

  int size_;
  int bins_;
  int bands_ = 0;
  std::vector<int> band_;
  std::vector<double> quiet_;
  std::vector<int> width_;
  std::vector<double> spread_;
  RealFft fft_;
  std::vector<float> window_;
  std::vector<float> signal_;
  std::vector<float> error_;
  int filled_ = 0;  // of the current frame's samples, those known
  std::vector<float> frame_;
  std::vector<std::complex<float>> spectrum_;
  std::vector<double> signal_power_, signal_band_, error_band_;
  double sum_ = 0;
  int64_t frames_ = 0, disturbed_ = 0;
};

NoiseToMaskMeter::NoiseToMaskMeter(double rate, double full_scale)
    : frames_(std::make_unique<NoiseToMaskFrames>(rate, full_scale)) {}

// Defined here because unique_ptr needs the complete NoiseToMaskFrames to delete it, and the
// header just declares that class.
NoiseToMaskMeter::~NoiseToMaskMeter() = default;

void NoiseToMaskMeter::add(double signal, double error) { frames_->add(signal, error); }

NoiseToMask NoiseToMaskMeter::figures() const { return frames_->figures(); }

NoiseToMask noise_to_mask(const std::vector<double>& signal, const std::vector<double>& error, double rate,
                          double full_scale, size_t first, size_t last) {
  NoiseToMaskMeter meter(rate, full_scale);
  // Clips to the shorter vector; a `first` at or past the end feeds nothing and yields NaN figures
  // with 0 frames.
  last = std::min({last, signal.size(), error.size()});
  for (size_t n = first; n < last; ++n) meter.add(signal[n], error[n]);
  return meter.figures();
}

}  // namespace voxkiln::report
