/*
 * Passes samples from the low-pass through take, which withholds quiet runs, to emit, which scales
 * the fade-in and delays output through ring_. finish drains the stages in that same order, so the
 * filter's last samples still meet the trim and the fades. The counters carry over between pushes,
 * so a fade may span several blocks.
 */
#include "prepare/preparer.h"

#include <cmath>

#include "math/portable_math.h"

namespace voxkiln::prepare {

Preparer::Preparer(const PrepareSettings& settings, int32_t rate)
    : lowpass_(settings.lowpass_hz > 0 ? lowpass_taps(settings.lowpass_hz, rate) : std::vector<double>()),
      trim_(settings.trim),
      threshold_(portable_pow(10.0, settings.trim_db / 20.0)),
      fade_in_(samples_of_ms(settings.fade_in_ms, rate)),
      ring_(static_cast<size_t>(samples_of_ms(settings.fade_out_ms, rate))),
      tail_(samples_of_ms(settings.tail_ms, rate)) {}

void Preparer::push(std::span<const float> in, std::vector<float>& out) {
  filtered_.clear();
  lowpass_.push(in, filtered_);
  for (const float sample : filtered_) take(sample, out);
}

void Preparer::finish(std::vector<float>& out) {
  filtered_.clear();
  lowpass_.finish(filtered_);
  for (const float sample : filtered_) take(sample, out);
  // What is still quiet is the trailing silence: dropped.
  quiet_.clear();
  // The fade-out: the last sample held reaches 0.
  const size_t fade = ring_.size();
  // With a fade of 4 and four samples held, the gains are 0.75, 0.5, 0.25 and 0; a shorter sound
  // starts lower. Without a fade held_ stays 0, so the modulo by zero is not reached.
  for (size_t i = 0; i < held_; ++i) {
    const size_t from_end = held_ - 1 - i;
    out.push_back(static_cast<float>(ring_[(head_ + i) % fade] * (static_cast<double>(from_end) / static_cast<double>(fade))));
  }
  held_ = 0;
  if (emitted_ > 0) out.insert(out.end(), static_cast<size_t>(tail_), 0.0f);
}

void Preparer::take(float sample, std::vector<float>& out) {
  if (!trim_) {
    emit(sample, out);
    return;
  }
  if (std::fabs(sample) < threshold_) {
    if (started_) quiet_.push_back(sample);
    return;
  }
  started_ = true;
  // The withheld run lies inside the sound, so it goes out before the louder sample to keep order
  // and timing.
  for (const float quiet : quiet_) emit(quiet, out);
  quiet_.clear();
  emit(sample, out);
}

void Preparer::emit(float sample, std::vector<float>& out) {
  // A fade of 4 gives gains 0, 0.25, 0.5, 0.75, then full level.
  if (emitted_ < fade_in_) sample = static_cast<float>(sample * (static_cast<double>(emitted_) / static_cast<double>(fade_in_)));
  ++emitted_;
  const size_t fade = ring_.size();
  if (fade == 0) {
    out.push_back(sample);
    return;
  }
  if (held_ < fade) {
    ring_[(head_ + held_++) % fade] = sample;
    return;
  }
  // Once the ring is full, the oldest sample leaves and the newest takes its slot.
  out.push_back(ring_[head_]);
  ring_[head_] = sample;
  head_ = (head_ + 1) % fade;
}

}  // namespace voxkiln::prepare
