// How far a decoded signal is from its aligned reference: signal-to-noise
// ratios over the whole band, in the kept band, and per 20 ms segment, and
// how far the error lies above what the signal masks (noise_to_mask.h).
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
#include "noise_to_mask.h"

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

// 10 log10(signal / error); +infinity for no error, NaN for no signal.
double ratio_db(double signal, double error);

struct ErrorFigures {
  double snr_db = 0.0;             // whole band
  double snr_kept_band_db = 0.0;   // below kKeptBandFraction of half the rate
  double segmental_snr_db = 0.0;   // NaN when no segment is loud enough
  int64_t segments_used = 0;
  int64_t segments_total = 0;
  // Over the whole band, full scale 1.0 taken as 96 dB SPL: NaN for a
  // signal shorter than one of its frames.
  NoiseToMask noise_to_mask;
};

class KeptBandFrames;

// The figures of a decoded signal given a block at a time, in order. The
// whole-band and segmental figures come from segments of
// samples_per_segment samples (the last one may be shorter), summed as they
// end; the kept-band figure from short-time spectra (sine window, 50 %
// overlap, so that every sample has the same weight), of which only the
// current frame is held. The segments themselves are kept only when asked
// for (the picture's error strip draws them). The noise-to-mask ratio, at
// `rate`, holds only its current frame.
class ErrorMeter {
 public:
  ErrorMeter(std::span<const float> reference, const Alignment& alignment, int64_t samples_per_segment, double rate,
             bool keep_segments = false);
  ErrorMeter(const ErrorMeter&) = delete;
  ErrorMeter& operator=(const ErrorMeter&) = delete;
  ~ErrorMeter();

  void add(std::span<const float> decoded);
  // After the last block, once.
  ErrorFigures figures();
  // After figures(): the segments, when kept.
  std::vector<SegmentEnergy> take_segments() { return std::move(segments_); }

 private:
  void end_segment(int64_t length);

  std::span<const float> reference_;
  Alignment alignment_;
  int64_t samples_per_segment_;
  bool keep_segments_;
  int64_t size_ = 0;  // samples given so far
  int64_t segment_filled_ = 0;  // of them, those in the current segment
  SegmentEnergy segment_;  // the current one's sums so far
  SegmentEnergy whole_;
  double segmental_sum_ = 0.0;
  ErrorFigures figures_;
  std::vector<SegmentEnergy> segments_;
  std::unique_ptr<KeptBandFrames> kept_;
  NoiseToMaskMeter masked_;
};

// The same on a whole decoded signal.
ErrorFigures measure_error(std::span<const float> reference, std::span<const float> decoded,
                           const Alignment& alignment, int64_t samples_per_segment, double rate);

}  // namespace voxkiln::report
