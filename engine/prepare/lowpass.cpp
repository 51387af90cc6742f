#include "prepare/lowpass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "math/portable_math.h"

namespace voxkiln::prepare {
namespace {

// The modified Bessel function of the first kind, order 0, by its series;
// the terms fall below 1e-17 of the sum well within the bound for the
// arguments a Kaiser window takes here (up to about 8).
double bessel_i0(double x) {
  double sum = 1.0;
  double term = 1.0;
  const double quarter = x * x / 4.0;
  for (int k = 1; k < 64; ++k) {
    term *= quarter / (static_cast<double>(k) * k);
    sum += term;
    if (term < 1e-17 * sum) break;
  }
  return sum;
}

}  // namespace

std::vector<double> lowpass_taps(double cutoff_hz, int32_t rate) {
  if (!(cutoff_hz > 0) || cutoff_hz >= rate / 2.0) return {};
  // Kaiser's estimates of the length and the window's shape for the stop
  // band's attenuation and the transition's width.
  const double width = 2.0 * std::numbers::pi * kLowpassTransition * cutoff_hz / rate;
  const double wanted = (kLowpassStopDb - 7.95) / (2.285 * width) + 1.0;
  int32_t taps = static_cast<int32_t>(std::min<double>(std::ceil(wanted), kMaxLowpassTaps));
  taps |= 1;
  const double beta = 0.1102 * (kLowpassStopDb - 8.7);
  const int32_t middle = taps / 2;
  const double fc = cutoff_hz / rate;  // cycles per sample
  const double window_norm = bessel_i0(beta);
  std::vector<double> h(static_cast<size_t>(taps));
  double sum = 0.0;
  for (int32_t k = 0; k <= middle; ++k) {
    const int32_t n = k - middle;  // -middle..0
    const double sinc = n == 0 ? 2.0 * fc
                               : portable_sin(2.0 * std::numbers::pi * fc * n) / (std::numbers::pi * n);
    const double r = static_cast<double>(n) / middle;
    const double window = bessel_i0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / window_norm;
    h[static_cast<size_t>(k)] = h[static_cast<size_t>(taps - 1 - k)] = sinc * window;
    sum += k == middle ? sinc * window : 2.0 * sinc * window;
  }
  for (double& tap : h) tap /= sum;
  return h;
}

Lowpass::Lowpass(std::vector<double> taps) : taps_(std::move(taps)) {
  // The filter's delay, as leading silence: the first output is then the
  // first input's.
  if (!taps_.empty()) window_.assign(taps_.size() / 2, 0.0f);
}

void Lowpass::push(std::span<const float> in, std::vector<float>& out) {
  if (taps_.empty()) {
    out.insert(out.end(), in.begin(), in.end());
    return;
  }
  for (const float sample : in) window_.push_back(std::isfinite(sample) ? sample : 0.0f);
  run(out);
}

void Lowpass::finish(std::vector<float>& out) {
  if (taps_.empty()) return;
  window_.insert(window_.end(), taps_.size() / 2, 0.0f);
  run(out);
  window_.clear();
}

void Lowpass::run(std::vector<float>& out) {
  const size_t length = taps_.size();
  if (window_.size() < length) return;
  const size_t outputs = window_.size() - length + 1;
  const size_t middle = length / 2;
  const double* h = taps_.data();
  for (size_t i = 0; i < outputs; ++i) {
    const float* x = window_.data() + i;
    // The symmetric taps fold the window in half; four sums in a fixed
    // order keep the result the same on every machine and run.
    double sums[4] = {h[middle] * x[middle], 0.0, 0.0, 0.0};
    size_t k = 0;
    for (; k + 4 <= middle; k += 4) {
      for (size_t lane = 0; lane < 4; ++lane) {
        sums[lane] += h[k + lane] * (static_cast<double>(x[k + lane]) + x[length - 1 - k - lane]);
      }
    }
    for (; k < middle; ++k) sums[0] += h[k] * (static_cast<double>(x[k]) + x[length - 1 - k]);
    out.push_back(static_cast<float>((sums[0] + sums[1]) + (sums[2] + sums[3])));
  }
  window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(outputs));
}

}  // namespace voxkiln::prepare
