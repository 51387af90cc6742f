// The spectrograms' colour scale: a perceptually even ramp from black
// through purple and orange to pale yellow (the "inferno" ramp), so that
// equal steps in dB look like equal steps in brightness, and it stays legible
// in grey.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace voxkiln::report {

struct Rgb {
  double r, g, b;  // 0..1
};

// The ramp at 11 evenly spaced points, interpolated linearly between them.
inline constexpr std::array<Rgb, 11> kInfernoAnchors = {{
    {0.001, 0.000, 0.014},
    {0.087, 0.045, 0.225},
    {0.258, 0.039, 0.406},
    {0.416, 0.111, 0.432},
    {0.578, 0.148, 0.404},
    {0.735, 0.216, 0.330},
    {0.865, 0.317, 0.226},
    {0.954, 0.469, 0.098},
    {0.988, 0.645, 0.040},
    {0.964, 0.843, 0.273},
    {0.988, 0.998, 0.645},
}};

// The colour of `t` in 0..1 (held to it).
inline Rgb inferno(double t) {
  if (!(t > 0.0)) t = 0.0;
  t = std::min(t, 1.0);
  const double position = t * (kInfernoAnchors.size() - 1);
  const size_t low = std::min(static_cast<size_t>(position), kInfernoAnchors.size() - 2);
  const double f = position - static_cast<double>(low);
  const Rgb& a = kInfernoAnchors[low];
  const Rgb& b = kInfernoAnchors[low + 1];
  return {a.r + f * (b.r - a.r), a.g + f * (b.g - a.g), a.b + f * (b.b - a.b)};
}

}  // namespace voxkiln::report
