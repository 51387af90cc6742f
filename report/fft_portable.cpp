// The report's real FFT (fft.h) where kissfft is not to be had (it has no
// WebAssembly build, so the page's module uses this one): the transform is
// computed here, an iterative
// radix-2 complex FFT of half the length with the usual split into the real
// spectrum. Every length the report asks for is a power of two; any other
// even length falls back to a direct transform. Twiddles are computed in
// double and stored as float, as kissfft's are.
//
// The complex values are kept as two arrays, real and imaginary parts, and
// each stage's twiddles side by side: a stage's butterflies are then the
// same few operations on consecutive floats, which the compiler runs on
// vectors (WebAssembly's SIMD on the page).
#include "fft.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

struct kiss_fftr_state {
  int half = 0;  // complex length, size / 2
  bool inverse = false;
  // The twiddles of each stage of the complex transform: the stage that
  // joins transforms of length h into ones of 2 h uses exp(-+2 pi i k / 2h),
  // k < h, from index h - 1.
  std::vector<float> twiddle_re;
  std::vector<float> twiddle_im;
  // exp(-+2 pi i k / size), k < half: the split into the real spectrum.
  std::vector<float> split_re;
  std::vector<float> split_im;
  std::vector<int> reversal;  // bit reversal of 0..half-1, for a power of two
  std::vector<float> re;      // the complex sequence being transformed
  std::vector<float> im;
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
    const double split_angle = sign * 2.0 * std::numbers::pi * k / size;
    plan->split_re.push_back(static_cast<float>(std::cos(split_angle)));
    plan->split_im.push_back(static_cast<float>(std::sin(split_angle)));
  }
  if (std::has_single_bit(static_cast<unsigned>(half))) {
    const int bits = std::countr_zero(static_cast<unsigned>(half));
    plan->reversal.resize(static_cast<size_t>(half));
    for (int i = 0; i < half; ++i) {
      int r = 0;
      for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
      plan->reversal[static_cast<size_t>(i)] = r;
    }
    // Stage h's twiddle k is exp(-+2 pi i k (half / 2h) / half).
    for (int h = 1; h < half; h *= 2) {
      const int stride = half / (2 * h);
      for (int k = 0; k < h; ++k) {
        const double angle = sign * 2.0 * std::numbers::pi * (k * stride) / half;
        plan->twiddle_re.push_back(static_cast<float>(std::cos(angle)));
        plan->twiddle_im.push_back(static_cast<float>(std::sin(angle)));
      }
    }
  }
  plan->re.resize(static_cast<size_t>(half));
  plan->im.resize(static_cast<size_t>(half));
  return plan;
}

// Where the complex sequence's element i goes before the transform: its
// bit reversal, or itself for the direct transform.
inline size_t place(const kiss_fftr_state& plan, int i) {
  return static_cast<size_t>(plan.reversal.empty() ? i : plan.reversal[static_cast<size_t>(i)]);
}

// A length that is not a power of two: the direct sum, in place.
void direct_transform(kiss_fftr_state& plan) {
  const int n = plan.half;
  std::vector<float> out_re(static_cast<size_t>(n));
  std::vector<float> out_im(static_cast<size_t>(n));
  const double sign = plan.inverse ? 1.0 : -1.0;
  for (int k = 0; k < n; ++k) {
    std::complex<double> sum = 0.0;
    for (int j = 0; j < n; ++j) {
      const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>((int64_t{j} * k) % n) / n;
      sum += std::complex<double>(plan.re[static_cast<size_t>(j)], plan.im[static_cast<size_t>(j)]) *
             std::polar(1.0, angle);
    }
    out_re[static_cast<size_t>(k)] = static_cast<float>(sum.real());
    out_im[static_cast<size_t>(k)] = static_cast<float>(sum.imag());
  }
  plan.re = std::move(out_re);
  plan.im = std::move(out_im);
}

// One butterfly: b times the twiddle w, then a + that into a and a - that
// into b.
inline void butterfly(float& ar, float& ai, float& br, float& bi, float wr, float wi) {
  const float tr = br * wr - bi * wi;
  const float ti = br * wi + bi * wr;
  br = ar - tr;
  bi = ai - ti;
  ar = ar + tr;
  ai = ai + ti;
}

// In place, on plan.re and plan.im already in bit-reversed order (place()):
// the complex transform of length plan.half. Each product is written out
// (a.re b.re - a.im b.im, a.re b.im + a.im b.re): std::complex's operator*
// also handles infinities and NaN (C's Annex G) in a call of its own.
void complex_transform(kiss_fftr_state& plan) {
  if (plan.reversal.empty()) {
    direct_transform(plan);
    return;
  }
  const int n = plan.half;
  float* __restrict re = plan.re.data();
  float* __restrict im = plan.im.data();
  int h = 1;
  // The first two stages together, four values at a time: their inner loops
  // are too short for vectors. The same butterflies as below, in the same
  // order.
  if (n >= 4) {
    // The two stages' three twiddles, held apart from the data written.
    const float tw_re[3] = {plan.twiddle_re[0], plan.twiddle_re[1], plan.twiddle_re[2]};
    const float tw_im[3] = {plan.twiddle_im[0], plan.twiddle_im[1], plan.twiddle_im[2]};
    for (int start = 0; start < n; start += 4) {
      float r[4], q[4];
      for (int j = 0; j < 4; ++j) {
        r[j] = re[start + j];
        q[j] = im[start + j];
      }
      // Stage 1 (its one twiddle), then stage 2 (twiddles 1 and 2).
      for (int j = 0; j < 4; j += 2) butterfly(r[j], q[j], r[j + 1], q[j + 1], tw_re[0], tw_im[0]);
      for (int k = 0; k < 2; ++k) butterfly(r[k], q[k], r[k + 2], q[k + 2], tw_re[1 + k], tw_im[1 + k]);
      for (int j = 0; j < 4; ++j) {
        re[start + j] = r[j];
        im[start + j] = q[j];
      }
    }
    h = 4;
  }
  for (; h < n; h *= 2) {
    const float* __restrict wr = plan.twiddle_re.data() + (h - 1);
    const float* __restrict wi = plan.twiddle_im.data() + (h - 1);
    for (int start = 0; start < n; start += 2 * h) {
      float* __restrict ar = re + start;
      float* __restrict ai = im + start;
      float* __restrict br = re + start + h;
      float* __restrict bi = im + start + h;
      // butterfly() written out on the unaliased pointers, so that the loop
      // runs on vectors.
      for (int k = 0; k < h; ++k) {
        const float tr = br[k] * wr[k] - bi[k] * wi[k];
        const float ti = br[k] * wi[k] + bi[k] * wr[k];
        br[k] = ar[k] - tr;
        bi[k] = ai[k] - ti;
        ar[k] = ar[k] + tr;
        ai[k] = ai[k] + ti;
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
    plan.re[place(plan, i)] = samples[2 * i];
    plan.im[place(plan, i)] = samples[2 * i + 1];
  }
  complex_transform(plan);
  const float* __restrict re = plan.re.data();
  const float* __restrict im = plan.im.data();
  const float* __restrict split_re = plan.split_re.data();
  const float* __restrict split_im = plan.split_im.data();
  float* __restrict out = reinterpret_cast<float*>(spectrum);
  out[0] = re[0] + im[0];
  out[1] = 0.0f;
  out[2 * half] = re[0] - im[0];
  out[2 * half + 1] = 0.0f;
  for (int k = 1; k < half; ++k) {
    // a = z[k], b = conj(z[half - k]); even = (a + b) / 2, odd = -i (a - b) / 2.
    const float ar = re[k];
    const float ai = im[k];
    const float br = re[half - k];
    const float bi = -im[half - k];
    const float even_re = 0.5f * (ar + br);
    const float even_im = 0.5f * (ai + bi);
    const float dr = ar - br;
    const float di = ai - bi;
    const float odd_re = 0.0f * dr - -0.5f * di;
    const float odd_im = 0.0f * di + -0.5f * dr;
    const float sr = split_re[k];
    const float si = split_im[k];
    out[2 * k] = even_re + (sr * odd_re - si * odd_im);
    out[2 * k + 1] = even_im + (sr * odd_im + si * odd_re);
  }
}

void RealFft::inverse(const std::complex<float>* spectrum, float* samples) {
  kiss_fftr_state& plan = *inverse_plan_;
  const int half = plan.half;
  // The spectra of the even and odd samples, recombined into one complex
  // sequence of half the length (unscaled, as kissfft leaves it).
  for (int k = 0; k < half; ++k) {
    // a = X[k], b = conj(X[half - k]); even = a + b, odd = (a - b) w, z = even + i odd.
    const float ar = spectrum[k].real();
    const float ai = spectrum[k].imag();
    const float br = spectrum[half - k].real();
    const float bi = -spectrum[half - k].imag();
    const float dr = ar - br;
    const float di = ai - bi;
    const float sr = plan.split_re[static_cast<size_t>(k)];
    const float si = plan.split_im[static_cast<size_t>(k)];
    const float odd_re = dr * sr - di * si;
    const float odd_im = dr * si + di * sr;
    plan.re[place(plan, k)] = (ar + br) + (0.0f * odd_re - 1.0f * odd_im);
    plan.im[place(plan, k)] = (ai + bi) + (0.0f * odd_im + 1.0f * odd_re);
  }
  complex_transform(plan);
  for (int i = 0; i < half; ++i) {
    samples[2 * i] = plan.re[static_cast<size_t>(i)];
    samples[2 * i + 1] = plan.im[static_cast<size_t>(i)];
  }
}

}  // namespace voxkiln::report
