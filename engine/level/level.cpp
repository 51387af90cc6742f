#include "level/level.h"

#include <cmath>
#include <limits>

namespace voxkiln::level {
double level_factor(const LevelSettings& settings, double peak) {
  double factor = settings.gain_db == 0.0 ? 1.0 : std::pow(10.0, settings.gain_db / 20.0);
  if (settings.normalize && peak > 0.0) factor *= std::pow(10.0, kNormalizePeakDb / 20.0) / peak;
  return factor;
}

double float_peak(std::span<const float> samples) {
  double peak = 0.0;
  for (const float sample : samples) {
    const double magnitude = std::fabs(double{sample});
    if (std::isfinite(magnitude) && magnitude > peak) peak = magnitude;
  }
  return peak;
}

double int16_peak(std::span<const int16_t> samples) {
  int32_t peak = 0;
  for (const int16_t sample : samples) {
    const int32_t magnitude = sample < 0 ? -int32_t{sample} : int32_t{sample};
    if (magnitude > peak) peak = magnitude;
  }
  return peak / kFullScale16;
}

int16_t round_to_16_bits(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 32767.0) return std::numeric_limits<int16_t>::max();
  if (value <= -32768.0) return std::numeric_limits<int16_t>::min();
  // Adding and subtracting 1.5 x 2^52 leaves no bits below the units: the
  // sum is rounded by the default mode, to nearest with ties to even, as
  // nearbyint would round it but without a library call. Exact for every
  // |value| < 2^51; here |value| <= 32768.
  constexpr double kRoundingShift = 6755399441055744.0;  // 1.5 x 2^52
  return static_cast<int16_t>((value + kRoundingShift) - kRoundingShift);
}

int16_t float_to_16_bits(float sample) { return round_to_16_bits(double{sample} * kFullScale16); }

std::vector<int16_t> float_to_16_bits(std::span<const float> samples, double factor) {
  std::vector<int16_t> out(samples.size());
  const double scale = kFullScale16 * factor;
  for (size_t i = 0; i < samples.size(); ++i) out[i] = round_to_16_bits(double{samples[i]} * scale);
  return out;
}

std::vector<int16_t> scale_16_bits(std::span<const int16_t> samples, double factor) {
  if (factor == 1.0) return std::vector<int16_t>(samples.begin(), samples.end());
  std::vector<int16_t> out(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) out[i] = round_to_16_bits(static_cast<double>(samples[i]) * factor);
  return out;
}

}  // namespace voxkiln::level
