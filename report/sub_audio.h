// Sub-audio (below 20 Hz) taken out of a signal before it is scored: a DC
// offset or a slow drift that an encoder removes on purpose is no coding
// error, and counted as one it would rank an encoder that keeps it above one
// that removes it. The DC offset is reported on its own, from the decoder's
// accumulator, untouched by this.
#pragma once

#include <span>
#include <vector>

namespace voxkiln::report {

// Everything below this is sub-audio.
inline constexpr double kSubAudioHz = 20.0;

// `signal` at `rate` Hz through a second-order Butterworth high-pass at
// kSubAudioHz run forwards and then backwards, in place: zero phase, so a
// delay found on the result is the signal's own, -6 dB at kSubAudioHz,
// within 0.6 dB above twice that. Each pass starts as if the signal had
// always held its first value, so a DC offset makes no transient. Double
// arithmetic in a fixed order: the same bytes on every run.
void remove_sub_audio(std::span<float> signal, double rate);

// The same on a copy.
std::vector<float> without_sub_audio(std::span<const float> signal, double rate);

}  // namespace voxkiln::report
