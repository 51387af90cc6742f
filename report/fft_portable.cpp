// The report's real FFT (fft.h) where kissfft is not to be had (it has no
// WebAssembly build, so the page's module uses this one): the transform is
// computed here, an iterative
// radix-2 complex FFT of half the length with the usual split into the real
// spectrum. Every length the report asks for is a power of two; any other
// even length falls back to a direct transform. Twiddles are computed in
// double and stored as float, as kissfft's are.
#include "fft.h"

#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

struct kiss_fftr_state {
  int half = 0;                             // complex length, size / 2
  bool inverse = false;
  std::vector<std::complex<float>> twiddles;  // exp(-+2 pi i k / half), k < half / 2
  std::vector<std::complex<float>> split;     // exp(-+2 pi i k / size), k < half
  std::vector<int> reversal;                  // bit reversal of 0..half-1
  std::vector<std::complex<float>> scratch;
};

namespace voxkiln::report {
namespace {

kiss_fftr_state* make_plan(int size, bool inverse) {
  auto* plan = new kiss_fftr_state;
  plan->half = size / 2;
  plan->inverse = inverse;
  const double sign = inverse ? 1.0 : -1.0;
  const int half = plan->half;
  for (int k = 0; k < half; ++k) {
    const double angle = sign * 2.0 * std::numbers::pi * k / half;
    if (k < half / 2 || half == 1) {
      plan->twiddles.emplace_back(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
    }
    const double split_angle = sign * 2.0 * std::numbers::pi * k / size;
    plan->split.emplace_back(static_cast<float>(std::cos(split_angle)),
                             static_cast<float>(std::sin(split_angle)));
  }
  if (std::has_single_bit(static_cast<unsigned>(half))) {
    const int bits = std::countr_zero(static_cast<unsigned>(half));
    plan->reversal.resize(static_cast<size_t>(half));
    for (int i = 0; i < half; ++i) {
      int r = 0;
      for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
      plan->reversal[static_cast<size_t>(i)] = r;
    }
  }
  plan->scratch.resize(static_cast<size_t>(half));
  return plan;
}

// a * b written out: std::complex's operator* also handles infinities and
// NaN (C's Annex G) in a call of its own, which took a third of the
// transform's time; the values are the same for finite operands.
inline std::complex<float> times(std::complex<float> a, std::complex<float> b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// In place, on plan.scratch: the complex transform of length plan.half.
void complex_transform(kiss_fftr_state& plan) {
  std::vector<std::complex<float>>& x = plan.scratch;
  const int n = plan.half;
  if (plan.reversal.empty()) {
    // A length that is not a power of two: the direct sum.
    std::vector<std::complex<float>> out(static_cast<size_t>(n));
    const double sign = plan.inverse ? 1.0 : -1.0;
    for (int k = 0; k < n; ++k) {
      std::complex<double> sum = 0.0;
      for (int j = 0; j < n; ++j) {
        const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>((int64_t{j} * k) % n) / n;
        sum += std::complex<double>(x[static_cast<size_t>(j)]) * std::polar(1.0, angle);
      }
      out[static_cast<size_t>(k)] = std::complex<float>(sum);
    }
    x = std::move(out);
    return;
  }
  for (int i = 0; i < n; ++i) {
    const int r = plan.reversal[static_cast<size_t>(i)];
    if (r > i) std::swap(x[static_cast<size_t>(i)], x[static_cast<size_t>(r)]);
  }
  for (int length = 2; length <= n; length *= 2) {
    const int stride = n / length;
    for (int start = 0; start < n; start += length) {
      for (int k = 0; k < length / 2; ++k) {
        const std::complex<float> w = plan.twiddles[static_cast<size_t>(k * stride)];
        std::complex<float>& a = x[static_cast<size_t>(start + k)];
        std::complex<float>& b = x[static_cast<size_t>(start + k + length / 2)];
        const std::complex<float> t = times(b, w);
        b = a - t;
        a = a + t;
      }
    }
  }
}

}  // namespace

RealFft::RealFft(int size)
    : size_(size), forward_plan_(nullptr), inverse_plan_(nullptr) {
  if (size < 2 || size % 2 != 0) throw std::invalid_argument("FFT length must be even and at least 2");
  forward_plan_ = make_plan(size, false);
  inverse_plan_ = make_plan(size, true);
}

RealFft::~RealFft() {
  delete forward_plan_;
  delete inverse_plan_;
}

void RealFft::forward(const float* samples, std::complex<float>* spectrum) {
  kiss_fftr_state& plan = *forward_plan_;
  const int half = plan.half;
  // Even samples as the real parts, odd ones as the imaginary parts.
  for (int i = 0; i < half; ++i) {
    plan.scratch[static_cast<size_t>(i)] = {samples[2 * i], samples[2 * i + 1]};
  }
  complex_transform(plan);
  const std::complex<float> z0 = plan.scratch[0];
  spectrum[0] = {z0.real() + z0.imag(), 0.0f};
  spectrum[half] = {z0.real() - z0.imag(), 0.0f};
  for (int k = 1; k < half; ++k) {
    const std::complex<float> a = plan.scratch[static_cast<size_t>(k)];
    const std::complex<float> b = std::conj(plan.scratch[static_cast<size_t>(half - k)]);
    const std::complex<float> even = 0.5f * (a + b);
    const std::complex<float> odd = times(std::complex<float>(0.0f, -0.5f), a - b);
    spectrum[k] = even + times(plan.split[static_cast<size_t>(k)], odd);
  }
}

void RealFft::inverse(const std::complex<float>* spectrum, float* samples) {
  kiss_fftr_state& plan = *inverse_plan_;
  const int half = plan.half;
  // The spectra of the even and odd samples, recombined into one complex
  // sequence of half the length (unscaled, as kissfft leaves it).
  for (int k = 0; k < half; ++k) {
    const std::complex<float> a = spectrum[k];
    const std::complex<float> b = std::conj(spectrum[half - k]);
    const std::complex<float> even = a + b;
    const std::complex<float> odd = times(a - b, plan.split[static_cast<size_t>(k)]);
    plan.scratch[static_cast<size_t>(k)] = even + times(std::complex<float>(0.0f, 1.0f), odd);
  }
  complex_transform(plan);
  for (int i = 0; i < half; ++i) {
    samples[2 * i] = plan.scratch[static_cast<size_t>(i)].real();
    samples[2 * i + 1] = plan.scratch[static_cast<size_t>(i)].imag();
  }
}

}  // namespace voxkiln::report
