// A sample prepared for encoding, streamed at its own rate: the low-pass
// first (so that what follows sees the sound the encoder gets), then the
// leading and trailing silence trimmed, the fades, and the silent tail.
//
// Memory: the fade-out needs the last fade-out's worth of samples before it
// knows they are the last, and the trailing trim holds each stretch below
// the level until a louder sample (kept with it) or the end (dropped)
// comes; so it holds at most the fade-out plus the longest quiet stretch
// within the sound, plus the low-pass's window.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "prepare/lowpass.h"
#include "prepare/prepare_settings.h"

namespace voxkiln::prepare {

class Preparer {
 public:
  // rate: the samples', in Hz.
  Preparer(const PrepareSettings& settings, int32_t rate);

  // Appends to out the prepared samples that in completes (1.0 = full
  // scale), and at finish the rest and the tail. Called in order, finish
  // once at the end.
  void push(std::span<const float> in, std::vector<float>& out);
  void finish(std::vector<float>& out);

  // After finish: whether the trim found nothing at the level, so that
  // nothing was handed on (not even the tail).
  bool all_trimmed() const { return trim_ && !started_; }

 private:
  void take(float sample, std::vector<float>& out);
  void emit(float sample, std::vector<float>& out);

  Lowpass lowpass_;
  std::vector<float> filtered_;
  bool trim_;
  double threshold_;           // below it a sample is silence
  bool started_ = false;       // a sample at the level has come
  std::vector<float> quiet_;   // samples below the level since the last one at it
  int64_t fade_in_;            // samples
  int64_t emitted_ = 0;        // samples past the trim so far
  std::vector<float> ring_;    // the last fade-out's worth of samples, oldest at head_
  size_t head_ = 0;
  size_t held_ = 0;
  int64_t tail_;               // samples
};

}  // namespace voxkiln::prepare
