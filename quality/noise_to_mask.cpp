// The noise-to-mask ratio (noise_to_mask.h).
#include "quality/noise_to_mask.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "report/fft.h"

namespace voxkiln::quality {

namespace {

double bark(double hz) { return 13 * std::atan(0.00076 * hz) + 3.5 * std::atan((hz / 7500) * (hz / 7500)); }

// Schroeder's spreading function, in dB, `dz` Bark above the masker.
double spreading_db(double dz) {
  // Falls more slowly above the masker than below: about 0 dB at dz = 0, -4.3 dB at +1 and -7.9 dB
  // at -1.
  return 15.81 + 7.5 * (dz + 0.474) - 17.5 * std::sqrt(1 + (dz + 0.474) * (dz + 0.474));
}

// The absolute threshold of hearing at `hz`, in dB SPL.
double threshold_in_quiet_db(double hz) {
  // The floor of 20 Hz keeps the power of -0.8 from growing without limit towards 0 Hz.
  const double k = std::max(hz, 20.0) / 1000;
  return 3.64 * std::pow(k, -0.8) - 6.5 * std::exp(-0.6 * (k - 3.3) * (k - 3.3)) + 1e-3 * k * k * k * k;
}

constexpr double kFullScaleSpl = 96;

}  // namespace

// Builds the tables that depend only on rate and full_scale first (bands, thresholds in quiet,
// spreading, window), then goes through the frames, taking the mask from the signal and comparing
// the error's band powers with it.
NoiseToMask noise_to_mask(const std::vector<double>& signal, const std::vector<double>& error, double rate,
                          double full_scale, size_t first, size_t last) {
  // At 15625 Hz, 0.032 * rate is 500, whose log2 of 8.97 rounds to 9, giving 512. A frame has at
  // least 4 samples.
  const int size = 1 << std::max(2, static_cast<int>(std::lround(std::log2(0.032 * rate))));
  const int bins = size / 2 + 1;
  last = std::min({last, signal.size(), error.size()});
  // Input shorter than one frame returns zeros. Past this point at least one frame is counted,
  // which the divisions by frames need.
  if (last < first + static_cast<size_t>(size)) return {};

  // Each bin's band, the bands' sizes and their absolute thresholds, as
  // powers of the windowed transform: a full-scale sine at a bin's centre
  // gives (full_scale * size / 4)^2 there.
  std::vector<int> band(bins, -1);
  int bands = 0;
  for (int k = 1; k < bins; ++k) {
    band[k] = static_cast<int>(bark(k * rate / size));
    bands = std::max(bands, band[k] + 1);
  }
  const double sine_power = std::pow(full_scale * size / 4, 2);
  std::vector<double> quiet(bands, INFINITY);
  std::vector<int> width(bands, 0);
  for (int k = 1; k < bins; ++k) {
    const double t = sine_power * std::pow(10.0, (threshold_in_quiet_db(k * rate / size) - kFullScaleSpl) / 10);
    quiet[band[k]] = std::min(quiet[band[k]], t);
    ++width[band[k]];
  }
  // Band powers are sums over bins, so the threshold for one bin is multiplied by their number. An
  // empty band gets infinity times 0, not a number, and has to be skipped later.
  for (int b = 0; b < bands; ++b) quiet[b] *= width[b];
  std::vector<double> spread(static_cast<size_t>(bands) * bands);
  for (int b = 0; b < bands; ++b) {
    // Rows are the masked bands and columns the maskers.
    for (int j = 0; j < bands; ++j) spread[static_cast<size_t>(b) * bands + j] = std::pow(10.0, spreading_db(b - j) / 10);
  }
  std::vector<float> window(size);
  for (int i = 0; i < size; ++i) window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / size));

  report::RealFft fft(size);
  std::vector<float> frame(size);
  std::vector<std::complex<float>> spectrum(bins);
  std::vector<double> signal_power(bins), signal_band(bands), error_band(bands);
  double sum = 0;
  size_t frames = 0, disturbed = 0;
  for (size_t at = first; at + size <= last; at += size / 2) {
    for (int i = 0; i < size; ++i) frame[i] = static_cast<float>(signal[at + i]) * window[i];
    fft.forward(frame.data(), spectrum.data());
    std::fill(signal_band.begin(), signal_band.end(), 0.0);
    double log_sum = 0, linear_sum = 0;
    int counted = 0;
    for (int k = 1; k < bins; ++k) {
      signal_power[k] = std::norm(spectrum[k]);
      signal_band[band[k]] += signal_power[k];
      // Bins without power are left out of both means, since their logarithm would be minus
      // infinity.
      if (signal_power[k] > 0) {
        log_sum += std::log(signal_power[k]);
        linear_sum += signal_power[k];
        ++counted;
      }
    }
    // Spectral flatness in dB: 0 for a flat spectrum.
    const double flatness_db =
        counted > 0 && linear_sum > 0 ? 10 * (log_sum / counted - std::log(linear_sum / counted)) / std::log(10.0) : 0;
    // A flatness of -30 dB gives 0.5; -60 dB or lower gives 1.
    const double tonality = std::min(flatness_db / -60, 1.0);
    // Reuses frame and spectrum, so the signal's band powers must be summed before this.
    for (int i = 0; i < size; ++i) frame[i] = static_cast<float>(error[at + i]) * window[i];
    fft.forward(frame.data(), spectrum.data());
    std::fill(error_band.begin(), error_band.end(), 0.0);
    for (int k = 1; k < bins; ++k) error_band[band[k]] += std::norm(spectrum[k]);

    double ratio_sum = 0, worst = 0;
    int counted_bands = 0;
    for (int b = 0; b < bands; ++b) {
      if (width[b] == 0) continue;
      double spread_power = 0;
      for (int j = 0; j < bands; ++j) spread_power += signal_band[j] * spread[static_cast<size_t>(b) * bands + j];
      // In band 10 the mask is lowered by 24.5 dB for a pure tone, 5.5 dB for noise and 15 dB
      // halfway between.
      const double offset_db = tonality * (14.5 + b) + (1 - tonality) * 5.5;
      // With a positive full_scale the threshold in quiet keeps the mask above zero, even where
      // the signal is silent.
      const double mask = std::max(spread_power * std::pow(10.0, -offset_db / 10), quiet[b]);
      const double ratio = error_band[b] / mask;
      ratio_sum += ratio;
      worst = std::max(worst, ratio);
      ++counted_bands;
    }
    sum += ratio_sum / counted_bands;
    disturbed += worst > 1 ? 1 : 0;
    ++frames;
  }
  // The floor turns an error of all zeros into -300 dB instead of minus infinity.
  return {10 * std::log10(std::max(sum / static_cast<double>(frames), 1e-30)),
          static_cast<double>(disturbed) / static_cast<double>(frames)};
}

}  // namespace voxkiln::quality
