#include "error_measures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "fft.h"

namespace voxkiln::report {

std::vector<SegmentEnergy> segment_energies(std::span<const float> reference,
                                            std::span<const float> decoded,
                                            const Alignment& alignment,
                                            int64_t samples_per_segment) {
  std::vector<SegmentEnergy> segments;
  const int64_t size = static_cast<int64_t>(decoded.size());
  if (samples_per_segment <= 0) return segments;
  segments.reserve(static_cast<size_t>((size + samples_per_segment - 1) / samples_per_segment));
  for (int64_t start = 0; start < size; start += samples_per_segment) {
    SegmentEnergy segment;
    const int64_t end = std::min(size, start + samples_per_segment);
    for (int64_t n = start; n < end; ++n) {
      const double signal = alignment.gain * double{aligned_reference(reference, alignment, n)};
      const double error = double{decoded[static_cast<size_t>(n)]} - signal;
      segment.signal += signal * signal;
      segment.error += error * error;
    }
    segments.push_back(segment);
  }
  return segments;
}

double ratio_db(double signal, double error) {
  if (!(signal > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  if (!(error > 0.0)) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(signal / error);
}

SegmentEnergy kept_band_energy(std::span<const float> reference, std::span<const float> decoded,
                               const Alignment& alignment, double fraction, int fft_size) {
  SegmentEnergy total;
  const int64_t size = static_cast<int64_t>(decoded.size());
  if (size == 0) return total;
  const int64_t hop = fft_size / 2;
  // A sine window: its square is a Hann window, and Hann windows at half
  // overlap sum to exactly 1, so every sample counts once in the energies.
  std::vector<float> window(static_cast<size_t>(fft_size));
  for (int i = 0; i < fft_size; ++i) {
    window[static_cast<size_t>(i)] =
        static_cast<float>(std::sin(std::numbers::pi * (i + 0.5) / fft_size));
  }
  // Bins whose centre frequency is below the band's end: bin b is at
  // b / fft_size of the rate, the band ends at fraction / 2 of it.
  const int kept_bins = static_cast<int>(std::ceil(fraction * 0.5 * fft_size));

  RealFft fft(fft_size);
  std::vector<float> signal_frame(static_cast<size_t>(fft_size));
  std::vector<float> error_frame(static_cast<size_t>(fft_size));
  std::vector<std::complex<float>> spectrum(static_cast<size_t>(fft.bins()));
  auto band_energy = [&](const std::vector<float>& frame) {
    fft.forward(frame.data(), spectrum.data());
    double energy = 0.0;
    for (int b = 0; b < kept_bins && b < fft.bins(); ++b) {
      // One-sided spectrum: every bin but DC and Nyquist stands for two.
      const double weight = (b == 0 || b == fft_size / 2) ? 1.0 : 2.0;
      energy += weight * std::norm(std::complex<double>(spectrum[static_cast<size_t>(b)]));
    }
    return energy / fft_size;
  };

  // Frames start half a frame before the signal so that its first samples
  // get the full weight of two overlapping windows.
  for (int64_t start = -hop; start < size; start += hop) {
    for (int64_t i = 0; i < fft_size; ++i) {
      const int64_t n = start + i;
      float signal = 0.0f;
      float error = 0.0f;
      if (n >= 0 && n < size) {
        const double s = alignment.gain * double{aligned_reference(reference, alignment, n)};
        signal = static_cast<float>(s);
        error = static_cast<float>(double{decoded[static_cast<size_t>(n)]} - s);
      }
      signal_frame[static_cast<size_t>(i)] = signal * window[static_cast<size_t>(i)];
      error_frame[static_cast<size_t>(i)] = error * window[static_cast<size_t>(i)];
    }
    total.signal += band_energy(signal_frame);
    total.error += band_energy(error_frame);
  }
  return total;
}

ErrorFigures measure_error(std::span<const float> reference, std::span<const float> decoded,
                           const Alignment& alignment, std::span<const SegmentEnergy> segments,
                           int64_t samples_per_segment) {
  ErrorFigures figures;
  SegmentEnergy whole;
  double segmental_sum = 0.0;
  for (const SegmentEnergy& segment : segments) {
    whole.signal += segment.signal;
    whole.error += segment.error;
  }
  // A segment is loud enough when its mean signal power reaches the floor;
  // all segments but the last have the same length.
  const double floor_power = std::pow(10.0, kSegmentFloorDbfs / 10.0);
  const int64_t size = static_cast<int64_t>(decoded.size());
  for (size_t i = 0; i < segments.size(); ++i) {
    const int64_t start = static_cast<int64_t>(i) * samples_per_segment;
    const int64_t length = std::min(samples_per_segment, size - start);
    if (length <= 0 || segments[i].signal / static_cast<double>(length) < floor_power) continue;
    const double snr = ratio_db(segments[i].signal, segments[i].error);
    segmental_sum += std::clamp(snr, kSegmentSnrMinDb, kSegmentSnrMaxDb);
    ++figures.segments_used;
  }
  figures.segments_total = static_cast<int64_t>(segments.size());
  figures.snr_db = ratio_db(whole.signal, whole.error);
  figures.segmental_snr_db = figures.segments_used > 0
                                 ? segmental_sum / static_cast<double>(figures.segments_used)
                                 : std::numeric_limits<double>::quiet_NaN();
  const SegmentEnergy kept = kept_band_energy(reference, decoded, alignment, kKeptBandFraction, kKeptBandFftSize);
  figures.snr_kept_band_db = ratio_db(kept.signal, kept.error);
  return figures;
}

}  // namespace voxkiln::report
