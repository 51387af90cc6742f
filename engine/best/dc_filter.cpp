// Butterworth high-pass design by the bilinear transform.
#include "best/dc_filter.h"

#include <cmath>
#include <numbers>

namespace voxkiln::best {

DcFilter::DcFilter(double rate_hz, double cutoff_hz) {
  const double k = std::tan(std::numbers::pi * cutoff_hz / rate_hz);
  const double q = std::numbers::sqrt2 / 2;
  const double norm = 1.0 / (1.0 + k / q + k * k);
  b0_ = norm;
  b1_ = -2.0 * norm;
  b2_ = norm;
  a1_ = 2.0 * (k * k - 1.0) * norm;
  a2_ = (1.0 - k / q + k * k) * norm;
}

void DcFilter::run(std::span<double> samples) {
  for (double& x : samples) {
    const double y = b0_ * x + s1_;
    s1_ = b1_ * x - a1_ * y + s2_;
    s2_ = b2_ * x - a2_ * y;
    x = y;
  }
}

}  // namespace voxkiln::best
