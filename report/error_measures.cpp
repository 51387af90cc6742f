#include "error_measures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "fft.h"

namespace voxkiln::report {

// The kept band's energies over short-time frames of fft_size samples every
// fft_size / 2: the current frame's signal and error samples are kept until
// it is full, then its spectra are summed and it moves on by half a frame.
class KeptBandFrames {
 public:
  KeptBandFrames(double fraction, int size)
      : fft_size(size),
        hop(size / 2),
        // Bins whose centre frequency is below the band's end: bin b is at
        // b / fft_size of the rate, the band ends at fraction / 2 of it.
        kept_bins(static_cast<int>(std::ceil(fraction * 0.5 * size))),
        fft(size),
        window(static_cast<size_t>(size)),
        signal(static_cast<size_t>(size), 0.0f),
        error(static_cast<size_t>(size), 0.0f),
        frame(static_cast<size_t>(size)),
        spectrum(static_cast<size_t>(fft.bins())),
        // Frames start half a frame before the signal so that its first
        // samples get the full weight of two overlapping windows.
        start(-hop),
        filled(hop) {
    // A sine window: its square is a Hann window, and Hann windows at half
    // overlap sum to exactly 1, so every sample counts once in the energies.
    for (int i = 0; i < size; ++i) {
      window[static_cast<size_t>(i)] = static_cast<float>(std::sin(std::numbers::pi * (i + 0.5) / size));
    }
  }

  double band_energy(const std::vector<float>& samples) {
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = samples[i] * window[i];
    fft.forward(frame.data(), spectrum.data());
    double energy = 0.0;
    for (int b = 0; b < kept_bins && b < fft.bins(); ++b) {
      // One-sided spectrum: every bin but DC and Nyquist stands for two.
      const double weight = (b == 0 || b == fft_size / 2) ? 1.0 : 2.0;
      energy += weight * std::norm(std::complex<double>(spectrum[static_cast<size_t>(b)]));
    }
    return energy / fft_size;
  }

  // The full frame into the totals, then on by half a frame.
  void next_frame() {
    total.signal += band_energy(signal);
    total.error += band_energy(error);
    std::copy(signal.begin() + hop, signal.end(), signal.begin());
    std::copy(error.begin() + hop, error.end(), error.begin());
    start += hop;
    filled -= hop;
  }

  void add(float s, float e) {
    signal[static_cast<size_t>(filled)] = s;
    error[static_cast<size_t>(filled)] = e;
    if (++filled == fft_size) next_frame();
  }

  // Every frame that starts within the signal's `size` samples, zero past
  // its end.
  SegmentEnergy finish(int64_t size) {
    while (start < size) {
      std::fill(signal.begin() + filled, signal.end(), 0.0f);
      std::fill(error.begin() + filled, error.end(), 0.0f);
      filled = fft_size;
      next_frame();
    }
    return total;
  }


 private:
  int fft_size;
  int hop;
  int kept_bins;
  RealFft fft;
  std::vector<float> window;
  std::vector<float> signal;
  std::vector<float> error;
  std::vector<float> frame;
  std::vector<std::complex<float>> spectrum;
  int64_t start;  // the current frame's first sample
  int filled;     // of its samples, those known
  SegmentEnergy total;
};

ErrorMeter::ErrorMeter(std::span<const float> reference, const Alignment& alignment, int64_t samples_per_segment)
    : reference_(reference),
      alignment_(alignment),
      samples_per_segment_(samples_per_segment),
      kept_(std::make_unique<KeptBandFrames>(kKeptBandFraction, kKeptBandFftSize)) {}

ErrorMeter::~ErrorMeter() = default;

void ErrorMeter::add(std::span<const float> decoded) {
  for (const float sample : decoded) {
    const int64_t n = size_++;
    const double signal = alignment_.gain * double{aligned_reference(reference_, alignment_, n)};
    const double error = double{sample} - signal;
    if (samples_per_segment_ > 0) {
      if (n % samples_per_segment_ == 0) segments_.emplace_back();
      segments_.back().signal += signal * signal;
      segments_.back().error += error * error;
    }
    kept_->add(static_cast<float>(signal), static_cast<float>(error));
  }
}

double ratio_db(double signal, double error) {
  if (!(signal > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  if (!(error > 0.0)) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(signal / error);
}

namespace {

// The whole-band and segmental figures of `segments` over a signal of
// `size` samples, and the kept band's from its energies.
ErrorFigures error_figures(std::span<const SegmentEnergy> segments, int64_t samples_per_segment, int64_t size,
                           const SegmentEnergy& kept) {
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
  figures.snr_kept_band_db = ratio_db(kept.signal, kept.error);
  return figures;
}

}  // namespace

ErrorFigures ErrorMeter::figures() {
  const SegmentEnergy kept = size_ > 0 ? kept_->finish(size_) : SegmentEnergy{};
  return error_figures(segments_, samples_per_segment_, size_, kept);
}

std::vector<SegmentEnergy> segment_energies(std::span<const float> reference,
                                            std::span<const float> decoded,
                                            const Alignment& alignment,
                                            int64_t samples_per_segment) {
  ErrorMeter meter(reference, alignment, samples_per_segment);
  meter.add(decoded);
  return meter.segments();
}

SegmentEnergy kept_band_energy(std::span<const float> reference, std::span<const float> decoded,
                               const Alignment& alignment, double fraction, int fft_size) {
  if (decoded.empty()) return {};
  KeptBandFrames band(fraction, fft_size);
  for (size_t n = 0; n < decoded.size(); ++n) {
    const double s = alignment.gain * double{aligned_reference(reference, alignment, static_cast<int64_t>(n))};
    band.add(static_cast<float>(s), static_cast<float>(double{decoded[n]} - s));
  }
  return band.finish(static_cast<int64_t>(decoded.size()));
}

ErrorFigures measure_error(std::span<const float> reference, std::span<const float> decoded,
                           const Alignment& alignment, std::span<const SegmentEnergy> segments,
                           int64_t samples_per_segment) {
  const SegmentEnergy kept = kept_band_energy(reference, decoded, alignment, kKeptBandFraction, kKeptBandFftSize);
  return error_figures(segments, samples_per_segment, static_cast<int64_t>(decoded.size()), kept);
}

}  // namespace voxkiln::report
