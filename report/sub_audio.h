// Sub-audio (below 20 Hz) taken out of a signal before it is scored: a DC
// offset or a slow drift that an encoder removes on purpose is no coding
// error, and counted as one it would rank an encoder that keeps it above one
// that removes it. The DC offset is reported on its own, from the decoder's
// accumulator, untouched by this.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace voxkiln::report {

// Everything below this is sub-audio.
inline constexpr double kSubAudioHz = 20.0;

// The high-pass's coefficients (sub_audio.cpp).
struct SubAudioHighPass {
  double b0, b1, b2, a1, a2;
};

// `signal` at `rate` Hz through a second-order Butterworth high-pass at
// kSubAudioHz run forwards and then backwards, in place: zero phase, so a
// delay found on the result is the signal's own, -6 dB at kSubAudioHz,
// within 0.6 dB above twice that. Each pass starts as if the signal had
// always held its first value, so a DC offset makes no transient. Double
// arithmetic in a fixed order: the same bytes on every run.
//
// The backward pass runs block by block (kSubAudioBlock samples), each
// block's from sub_audio_settle(rate) samples beyond its end (or from the
// signal's end, as a whole pass does): the filter forgets where it started
// within that stretch (below 1e-19 of the signal), so the result is that of
// one backward pass over the whole signal to within float rounding (of three
// million samples of tone and noise at 15625 Hz, 37 were one float step
// apart; the report's SNRs of a ten-minute file moved by 1e-10 dB), and a
// stream can be filtered with a bounded look-ahead (SubAudioFilter).
void remove_sub_audio(std::span<float> signal, double rate);

// The same on a copy.
std::vector<float> without_sub_audio(std::span<const float> signal, double rate);

inline constexpr size_t kSubAudioBlock = size_t{1} << 17;
// Half a second at `rate`: the filter's impulse response decays as
// exp(-2 pi 20 Hz sin 45deg t), by 1e-19 in that time.
size_t sub_audio_settle(double rate);

// remove_sub_audio on a signal given a block at a time, with the same
// result to the bit: the filtered samples come out kSubAudioBlock at a time
// once the look-ahead behind them and the next block have arrived, the rest
// at finish(). Holds at most two blocks and their look-ahead,
// 2 (kSubAudioBlock + sub_audio_settle(rate)) samples.
class SubAudioFilter {
 public:
  explicit SubAudioFilter(double rate);
  // Appends to `out` the samples that are ready.
  void push(std::span<const float> in, std::vector<float>& out);
  // Appends the rest; the filter is then spent.
  void finish(std::vector<float>& out);

 private:
  SubAudioHighPass filter_{};
  bool active_ = false;
  size_t settle_ = 0;
  bool started_ = false;
  double z1_ = 0.0;
  double z2_ = 0.0;
  void finish_behind(std::vector<float>& out);
  void emit_behind(std::vector<float>& out);

  std::vector<float> pending_;  // forward-filtered, not yet given out
  // The last full block and its look-ahead, forward-filtered, in its
  // backward pass: behind_left_ samples still to run (0: none running), from
  // the states back_z1_, back_z2_; the block's results written over it.
  std::vector<float> behind_;
  size_t behind_left_ = 0;
  double back_z1_ = 0.0;
  double back_z2_ = 0.0;
};

}  // namespace voxkiln::report
