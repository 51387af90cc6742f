#include "sub_audio.h"

#include <cmath>
#include <numbers>

namespace voxkiln::report {
namespace {

struct HighPass {
  double b0, b1, b2, a1, a2;
};

// The bilinear transform of a second-order Butterworth high-pass.
HighPass design(double corner_hz, double rate) {
  const double k = std::tan(std::numbers::pi * corner_hz / rate);
  const double q = std::numbers::sqrt2 / 2.0;
  const double norm = 1.0 / (1.0 + k / q + k * k);
  return {norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm, (1.0 - k / q + k * k) * norm};
}

// One pass in transposed direct form II over `x`, in place; the arithmetic
// is double, the stored samples float. The states start where a constant
// input of the first value leaves them: the output is then 0 (a high-pass
// passes no DC), and z2 = b2 x0, z1 = (b1 + b2) x0.
void run_pass(const HighPass& f, std::span<float> x, bool backwards) {
  const size_t size = x.size();
  if (size == 0) return;
  const double x0 = backwards ? double{x[size - 1]} : double{x[0]};
  double z2 = f.b2 * x0;
  double z1 = f.b1 * x0 + z2;
  for (size_t i = 0; i < size; ++i) {
    float& sample = x[backwards ? size - 1 - i : i];
    const double in = sample;
    const double out = f.b0 * in + z1;
    z1 = f.b1 * in - f.a1 * out + z2;
    z2 = f.b2 * in - f.a2 * out;
    sample = static_cast<float>(out);
  }
}

}  // namespace

void remove_sub_audio(std::span<float> signal, double rate) {
  if (!(rate > 2.0 * kSubAudioHz)) return;
  const HighPass filter = design(kSubAudioHz, rate);
  run_pass(filter, signal, false);
  run_pass(filter, signal, true);
}

std::vector<float> without_sub_audio(std::span<const float> signal, double rate) {
  std::vector<float> result(signal.begin(), signal.end());
  remove_sub_audio(result, rate);
  return result;
}

}  // namespace voxkiln::report
