// What a user asks of a sample before it is encoded (`voxkiln encode
// --trim --fade-in --fade-out --tail --lowpass`, a PDX list line's trim=,
// fade-in= ..., later the page's form): one record, its defaults and ranges.
// The default record changes nothing.
#pragma once

#include <compare>
#include <cstdint>

namespace voxkiln::prepare {

// The level below which --trim takes a sample for silence, by default.
inline constexpr double kDefaultTrimDb = -60.0;
inline constexpr double kMinTrimDb = -120.0;
inline constexpr double kMaxTrimDb = 0.0;
// Fades and the tail, in milliseconds. The fade-out is held in memory
// (its samples are known only at the end), so it is kept to seconds.
inline constexpr double kMaxFadeMs = 10000.0;
inline constexpr double kMaxTailMs = 10000.0;
// The low-pass's cutoff, in Hz.
inline constexpr double kMinLowpassHz = 100.0;
inline constexpr double kMaxLowpassHz = 96000.0;

struct PrepareSettings {
  bool trim = false;               // drop leading and trailing samples below trim_db
  double trim_db = kDefaultTrimDb;  // dBFS, 1.0 = full scale
  double fade_in_ms = 0.0;         // a linear fade from 0 over the first this many ms (after the trim)
  double fade_out_ms = 0.0;        // a linear fade to 0 over the last this many ms
  double tail_ms = 0.0;            // silence appended after the sound
  double lowpass_hz = 0.0;         // 0: off; else the low-pass's -6 dB point

  // Whether any of it changes a sample: a record that does not leaves the
  // source as it is.
  bool active() const { return trim || fade_in_ms > 0 || fade_out_ms > 0 || tail_ms > 0 || lowpass_hz > 0; }

  auto operator<=>(const PrepareSettings&) const = default;
};

// A duration in milliseconds as a count of samples at rate Hz, rounded to
// the nearest.
int64_t samples_of_ms(double ms, int32_t rate);

}  // namespace voxkiln::prepare
