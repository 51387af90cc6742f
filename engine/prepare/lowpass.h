// The preparation's low-pass: a linear-phase FIR filter (a Kaiser-windowed
// sinc), streamed with its delay taken out, so that every input sample has
// its output at the same position and the output is as long as the input.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace voxkiln::prepare {

// Attenuation of the stop band, in dB.
inline constexpr double kLowpassStopDb = 80.0;
// The transition band, centred on the cutoff, as a fraction of it: flat to
// 0.9 of the cutoff, kLowpassStopDb down from 1.1 of it.
inline constexpr double kLowpassTransition = 0.2;
// The longest filter; a lower cutoff at a high rate gets a wider transition.
inline constexpr int32_t kMaxLowpassTaps = 8191;

// The taps for a -6 dB point at cutoff_hz at rate Hz: an odd count,
// symmetric, summing to 1 (unity gain at DC). Empty when the cutoff is at or
// above half the rate, where nothing is removed.
std::vector<double> lowpass_taps(double cutoff_hz, int32_t rate);

class Lowpass {
 public:
  // Passes the samples through when taps is empty.
  explicit Lowpass(std::vector<double> taps);

  // Appends to out the filtered samples that in completes (the filter's
  // delay behind the input), and at finish the rest, as if the input went
  // on in silence. A non-finite sample is taken as 0.
  void push(std::span<const float> in, std::vector<float>& out);
  void finish(std::vector<float>& out);

 private:
  void run(std::vector<float>& out);

  std::vector<double> taps_;
  std::vector<float> window_;  // the inputs the next outputs need, oldest first
};

}  // namespace voxkiln::prepare
