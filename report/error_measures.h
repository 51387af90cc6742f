// How far a decoded signal is from its aligned reference: signal-to-noise
// ratios over the whole band, in the kept band, and per 20 ms segment.
//
// "Signal" is gain * reference at the alignment's delay, "error" is the
// decoded signal minus that, both over the decoded signal's length; levels
// are relative to full scale 1.0.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "alignment.h"

namespace voxkiln::report {

// Segments of the segmental SNR and of the error strip: 20 ms.
inline constexpr double kSegmentSeconds = 0.020;
// Segments whose signal is quieter than this (RMS, dBFS) are left out of the
// segmental SNR: the ratio of two near-silences says nothing audible.
inline constexpr double kSegmentFloorDbfs = -50.0;
// Each segment's SNR is held to this range before the mean, as is usual for
// a segmental SNR, so that one silent-error or all-error segment does not
// outweigh the rest.
inline constexpr double kSegmentSnrMinDb = -10.0;
inline constexpr double kSegmentSnrMaxDb = 50.0;
// The kept band ends at this fraction of half the rate.
inline constexpr double kKeptBandFraction = 0.48;
// Length of the short-time spectra that split the energies at the kept
// band's end: 65 ms at 15625 Hz, fine enough that only the few bins next to
// the edge straddle it.
inline constexpr int kKeptBandFftSize = 1024;

// Signal and error energy of one segment, sums of squares.
struct SegmentEnergy {
  double signal = 0.0;
  double error = 0.0;
};

// The segments of samples_per_segment samples (the last one may be shorter)
// covering the decoded signal.
std::vector<SegmentEnergy> segment_energies(std::span<const float> reference,
                                            std::span<const float> decoded,
                                            const Alignment& alignment,
                                            int64_t samples_per_segment);

// 10 log10(signal / error); +infinity for no error, NaN for no signal.
double ratio_db(double signal, double error);

struct ErrorFigures {
  double snr_db = 0.0;             // whole band
  double snr_kept_band_db = 0.0;   // below kKeptBandFraction of half the rate
  double segmental_snr_db = 0.0;   // NaN when no segment is loud enough
  int64_t segments_used = 0;
  int64_t segments_total = 0;
};

// The whole-band and segmental figures come from the segments; the kept-band
// figure from short-time spectra (sine window, 50 % overlap, so that every
// sample has the same weight).
// `segments` are segment_energies(reference, decoded, alignment,
// samples_per_segment).
ErrorFigures measure_error(std::span<const float> reference, std::span<const float> decoded,
                           const Alignment& alignment, std::span<const SegmentEnergy> segments,
                           int64_t samples_per_segment);

// Signal and error energy below `fraction` of half the rate, from short-time
// spectra of `fft_size` points.
SegmentEnergy kept_band_energy(std::span<const float> reference, std::span<const float> decoded,
                               const Alignment& alignment, double fraction, int fft_size);

class KeptBandFrames;

// The figures above from a decoded signal given a block at a time, in order,
// holding only the segments and one short-time frame: the same figures, to
// the bit, as on the whole signal.
class ErrorMeter {
 public:
  ErrorMeter(std::span<const float> reference, const Alignment& alignment, int64_t samples_per_segment);
  ErrorMeter(const ErrorMeter&) = delete;
  ErrorMeter& operator=(const ErrorMeter&) = delete;
  ~ErrorMeter();

  void add(std::span<const float> decoded);
  // After the last block.
  const std::vector<SegmentEnergy>& segments() const { return segments_; }
  ErrorFigures figures();

 private:
  std::span<const float> reference_;
  Alignment alignment_;
  int64_t samples_per_segment_;
  int64_t size_ = 0;  // samples given so far
  std::vector<SegmentEnergy> segments_;
  std::unique_ptr<KeptBandFrames> kept_;
};

}  // namespace voxkiln::report
