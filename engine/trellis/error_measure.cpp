// The shaped error's low-pass: a fourth-order Butterworth design by the
// bilinear transform, cut-off at 0.48 of half the sample rate.
#include "trellis/error_measure.h"

#include <cmath>
#include <numbers>

namespace voxkiln::trellis {

namespace {

// 0.48 of half the rate, as a fraction of the rate.
constexpr double kCutoff = 0.24;

// A low-pass section of quality `q` for the pre-warped cut-off `k` = tan(pi fc / fs).
Biquad lowpass_section(double k, double q) {
  const double norm = 1.0 / (1.0 + k / q + k * k);
  const double b0 = k * k * norm;
  return Biquad{static_cast<float>(b0), static_cast<float>(2.0 * b0), static_cast<float>(b0),
                static_cast<float>(2.0 * (k * k - 1.0) * norm),
                static_cast<float>((1.0 - k / q + k * k) * norm)};
}

}  // namespace

ErrorShape::ErrorShape(double strength) {
  const double k = std::tan(std::numbers::pi * kCutoff);
  // Butterworth poles of order 4: section qualities 1 / (2 cos(pi/8)) and
  // 1 / (2 cos(3 pi/8)).
  sections_[0] = lowpass_section(k, 1.0 / (2.0 * std::cos(std::numbers::pi / 8)));
  sections_[1] = lowpass_section(k, 1.0 / (2.0 * std::cos(3 * std::numbers::pi / 8)));
  lambda_ = static_cast<float>(std::pow(10.0, -strength));
}

}  // namespace voxkiln::trellis
