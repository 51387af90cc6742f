// The level stage in front of every encoder of both front ends: a gain and
// normalisation scale the source before it is rounded to 16 bits (the volume
// is the engine's own factor and is applied inside its pipeline); and the
// rounding to 16 bits itself, which seed mode's float input shares.
#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <vector>

namespace voxkiln::level {

// Normalisation brings the source's peak to this level (dBFS): 1 dB of room
// for the overshoot of the rate conversion's filters.
inline constexpr double kNormalizePeakDb = -1.0;

struct LevelSettings {
  double gain_db = 0.0;
  bool normalize = false;

  auto operator<=>(const LevelSettings&) const = default;
};

// The factor source samples are multiplied by: 10^(gain/20), and with
// normalize the factor that takes peak (1.0 = full scale) to
// kNormalizePeakDb. A silent source (peak 0) is left as it is. Exactly 1.0
// with no gain and no normalize.
double level_factor(const LevelSettings& settings, double peak);

// The largest finite magnitude among samples (1.0 = full scale).
double float_peak(std::span<const float> samples);
double int16_peak(std::span<const int16_t> samples);

// A value on the 16-bit scale rounded to the nearest integer, ties to even,
// saturated to -32768..32767; not a number gives 0.
int16_t round_to_16_bits(double value);

// 16-bit full scale: a float sample of 1.0 is 32768 on the 16-bit scale.
inline constexpr double kFullScale16 = 32768.0;

// A float sample (1.0 = full scale) on the 16-bit scale, rounded as
// round_to_16_bits rounds it.
int16_t float_to_16_bits(float sample);

// samples x 32768 x factor, each rounded to 16 bits. For a 16-bit source at
// factor 1 these are exactly its own samples.
std::vector<int16_t> float_to_16_bits(std::span<const float> samples, double factor);
// samples x factor rounded to 16 bits; at factor 1 a plain copy.
std::vector<int16_t> scale_16_bits(std::span<const int16_t> samples, double factor);

}  // namespace voxkiln::level
