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

ErrorMeter::ErrorMeter(std::span<const float> reference, const Alignment& alignment, int64_t samples_per_segment,
                       double rate, bool keep_segments)
    : reference_(reference),
      alignment_(alignment),
      samples_per_segment_(samples_per_segment),
      keep_segments_(keep_segments),
      kept_(std::make_unique<KeptBandFrames>(kKeptBandFraction, kKeptBandFftSize)),
      masked_(rate, 1.0) {}

ErrorMeter::~ErrorMeter() = default;

void ErrorMeter::add(std::span<const float> decoded) {
  for (const float sample : decoded) {
    const int64_t n = size_++;
    const double signal = alignment_.gain * double{aligned_reference(reference_, alignment_, n)};
    const double error = double{sample} - signal;
    segment_.signal += signal * signal;
    segment_.error += error * error;
    if (++segment_filled_ == samples_per_segment_) end_segment(samples_per_segment_);
    kept_->add(static_cast<float>(signal), static_cast<float>(error));
    masked_.add(signal, error);
  }
}

double ratio_db(double signal, double error) {
  if (!(signal > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  if (!(error > 0.0)) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(signal / error);
}

// A segment is loud enough when its mean signal power reaches the floor.
void ErrorMeter::end_segment(int64_t length) {
  static const double floor_power = std::pow(10.0, kSegmentFloorDbfs / 10.0);
  whole_.signal += segment_.signal;
  whole_.error += segment_.error;
  if (!(segment_.signal / static_cast<double>(length) < floor_power)) {
    segmental_sum_ += std::clamp(ratio_db(segment_.signal, segment_.error), kSegmentSnrMinDb, kSegmentSnrMaxDb);
    ++figures_.segments_used;
  }
  ++figures_.segments_total;
  if (keep_segments_) segments_.push_back(segment_);
  segment_ = {};
  segment_filled_ = 0;
}

ErrorFigures ErrorMeter::figures() {
  if (samples_per_segment_ > 0 && size_ % samples_per_segment_ != 0) end_segment(size_ % samples_per_segment_);
  const SegmentEnergy kept = size_ > 0 ? kept_->finish(size_) : SegmentEnergy{};
  figures_.snr_db = ratio_db(whole_.signal, whole_.error);
  figures_.segmental_snr_db = figures_.segments_used > 0
                                  ? segmental_sum_ / static_cast<double>(figures_.segments_used)
                                  : std::numeric_limits<double>::quiet_NaN();
  figures_.snr_kept_band_db = ratio_db(kept.signal, kept.error);
  figures_.noise_to_mask = masked_.figures();
  return figures_;
}

ErrorFigures measure_error(std::span<const float> reference, std::span<const float> decoded,
                           const Alignment& alignment, int64_t samples_per_segment, double rate) {
  ErrorMeter meter(reference, alignment, samples_per_segment, rate);
  meter.add(decoded);
  return meter.figures();
}

}  // namespace voxkiln::report
