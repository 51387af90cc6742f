// The rates everything takes and the ratio between them, with the one
// message that refuses a ratio: the engine's converter, libvoxkiln-codec,
// the command line's readers and options, and the page (its form's limits
// are written from these at build time) all ask here. It depends on
// nothing, so that every layer, the pipeline included, can use it.
#pragma once

#include <cstdint>
#include <string>

namespace voxkiln::settings {

// Rates a sound file may declare, in Hz: a rate outside them is taken to be
// a damaged header rather than audio anyone can convert. libvoxkiln-codec
// takes the same for both of its rates (VOXKILN_MIN_RATE, VOXKILN_MAX_RATE).
inline constexpr int32_t kMinSoundRate = 1;
inline constexpr int32_t kMaxSoundRate = 1536000;

// The destination (and headerless ADPCM) rates the front ends take from
// their users, in Hz.
inline constexpr int32_t kMinRate = 1000;
inline constexpr int32_t kMaxRate = 192000;

// The largest destination/source rate ratio: seed mode's converter is built
// for it (one push then appends at most about 2 x 64 outputs), and best mode
// keeps to it so that a tiny file claiming 1 Hz cannot grow without bound.
inline constexpr int64_t kMaxRateRatio = 64;

constexpr bool sound_rate_in_range(int64_t rate) { return rate >= kMinSoundRate && rate <= kMaxSoundRate; }

// Whether src_rate can be converted to dst_rate: both positive, the
// destination at most kMaxRateRatio times the source.
constexpr bool ratio_allowed(int64_t src_rate, int64_t dst_rate) {
  return src_rate > 0 && dst_rate > 0 && dst_rate <= kMaxRateRatio * src_rate;
}

// An empty string when src_rate can be converted to dst_rate, else why not:
// "cannot convert 8000 Hz to 1536000 Hz: at most 64 times the source's rate".
std::string rate_ratio_problem(int64_t src_rate, int64_t dst_rate);

}  // namespace voxkiln::settings
