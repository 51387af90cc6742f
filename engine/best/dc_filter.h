// The DC-removing high-pass of best mode, linear phase so that it changes no
// waveform above its band: the signal less its moving average through four
// cascaded boxes of kDcBoxSeconds (0.2 s: a sinc^4 low-pass, first null at
// 5 Hz, side lobes below -50 dB), the signal delayed to the boxes' centre.
// Its response is -3 dB near 2 Hz and flat within 0.03 dB from 4 Hz up; an
// IIR high-pass at such a frequency would still turn the phase of a kick
// drum's fundamental, which the waveform's SNR counts as error.
//
// The filter delays by delay() samples; run() hands out the samples that
// are complete and flush() the rest, so that its output lines up with its
// input sample for sample. Before the start the signal is taken to hold the
// mean of its first box (which run() waits for), after the end the mean of
// its last, so that an offset gives no transient at either end. Running sums in double precision: the drift over
// an hour stays some 170 dB below full scale.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace voxkiln::best {

class DcFilter {
 public:
  explicit DcFilter(double rate_hz);

  // Appends to `out` the filtered samples that `in` completes.
  void run(std::span<const double> in, std::vector<double>& out);
  // Appends the rest: as many samples in all as were run.
  void flush(std::vector<double>& out);

  size_t delay() const { return delay_; }

 private:
  double filter_one(double x);
  // Fills every box and the delay with `x`, as if it had always been there.
  void prime(double x);
  // Primes with the mean of first_ and runs it.
  void start(std::vector<double>& out);
  void feed(double x, std::vector<double>& out);

  size_t box_;    // box length in samples
  size_t delay_;  // samples from input to output
  size_t taken_ = 0;  // samples through filter_one
  bool started_ = false;
  std::vector<double> first_;  // the first box of input, until it is complete
  double scale_;  // 1 / box_
  std::vector<double> history_[4];  // each box's last box_ inputs, a ring
  double sum_[4] = {0, 0, 0, 0};
  std::vector<double> delayed_;     // the input's last delay_ samples, a ring
  size_t at_ = 0;                   // ring position in history_
  size_t delay_at_ = 0;             // ring position in delayed_
};

}  // namespace voxkiln::best
