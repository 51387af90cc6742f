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
//
// Material at the rail stays there. A clipped source holds full scale in
// flat runs, and its clipping leaves a mean (asymmetric speech: +50 units of
// the 12-bit scale) that is no offset of the recording: removing it would pull
// the plateaus on one side off the rail and push those on the other past it,
// where no decoder follows and the clamp cannot hold them. So the mean is
// removed by a share h that is 0 within half a box of a plateau (two or more
// samples in a row within kRailMargin of full scale, either side) and rises
// to 1 over the next box, where the source is clear of the rail: a change
// as slow as the mean itself, below 5 Hz. A source that never holds the rail
// (h = 1 throughout) is filtered exactly as without the rule.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace voxkiln::best {

// How near full scale (1.0) a sample counts as at the rail: four steps of a
// 16-bit source, which holds a dithered plateau too.
inline constexpr double kRailMargin = 4.0 / 32768.0;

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
  // The share of the mean that filter_one removes from the sample it hands
  // out, after taking `x`.
  double mean_share(double x);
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
  // The rail rule (mean_share): the side of the rail the last input and the
  // one before sat at (+1, -1, or 0 for neither), whether the one before is
  // part of a plateau, each of the last box_ inputs' "a plateau within half a
  // box" and their count, and the shares of the last box_ - 2 samples, rings
  // at at_ and share_at_.
  int side_ = 0;
  bool pair_ = false;
  std::vector<unsigned char> plateau_;
  size_t plateau_count_ = 0;
  std::vector<unsigned char> near_;
  size_t near_count_ = 0;
  std::vector<double> shares_;
  size_t share_at_ = 0;
};

}  // namespace voxkiln::best
