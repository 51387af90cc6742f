// The best delay and gain between a reference signal and a decoded one.
//
// The decoded signal is modelled as gain * reference delayed by `delay`
// samples, plus an error: decoded[n] = gain * reference[n - delay] + e[n],
// the reference taken as zero outside its own length. The delay is the one
// that removes the most error energy over the decoded signal's length (the
// largest correlation squared over the energy of the overlapping reference),
// searched within +-max_lag among lags of positive correlation; the gain is
// the least-squares gain at that delay. Of lags that fit equally well to
// within 0.05 dB of SNR (a periodic signal, a period apart; compared also at
// their peaks between samples, as a period of no whole number of samples
// needs) the one nearest 0 is the delay; the error is measured, and the gain
// taken, at the lag that fits best (fit_delay), which for such a signal may
// lie a few periods away.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "signal_pass.h"

namespace voxkiln::report {

struct Alignment {
  int64_t delay = 0;  // samples; positive when the decoded signal is late
  double gain = 0.0;  // 0 when the overlapping reference is silent
  // The lag the error is measured at, with the gain: the delay, or for a
  // periodic sound the lag a whole number of periods away that fits best.
  int64_t fit_delay = 0;
};

// A reference signal with the running sums of its squares (8 bytes a
// sample), which every alignment against it reads: made once, it serves
// every decoded signal aligned with it, as the report aligns each model's.
class AlignmentReference {
 public:
  explicit AlignmentReference(std::span<const float> samples);
  std::span<const float> samples() const { return samples_; }
  // prefix()[i]: the energy of samples()[0 .. i).
  const std::vector<double>& prefix() const { return prefix_; }

 private:
  std::span<const float> samples_;
  std::vector<double> prefix_;
};

// Searches lags in -max_lag..max_lag (max_lag >= 0). A silent or empty
// reference or decoded signal, or one with no positive correlation at any
// lag, gives delay 0 and gain 0. The decoded signal, `decoded_size` samples
// long, is read in two passes and not held: the first keeps only the
// loudest blocks of the coarse search, the second sums the exact
// correlations.
Alignment find_alignment(const AlignmentReference& reference, const SignalPass& decoded, int64_t decoded_size,
                         int64_t max_lag);

inline Alignment find_alignment(std::span<const float> reference, std::span<const float> decoded,
                                int64_t max_lag) {
  return find_alignment(AlignmentReference(reference), pass_over(decoded), static_cast<int64_t>(decoded.size()),
                        max_lag);
}

// The reference sample that lines up with decoded sample `n`: reference[n -
// fit_delay], or 0 outside the reference.
inline float aligned_reference(std::span<const float> reference, const Alignment& alignment,
                               int64_t n) {
  const int64_t index = n - alignment.fit_delay;
  if (index < 0 || index >= static_cast<int64_t>(reference.size())) return 0.0f;
  return reference[static_cast<size_t>(index)];
}

}  // namespace voxkiln::report
