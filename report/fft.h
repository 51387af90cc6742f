// A real-input FFT of one fixed even length: kissfft's single-precision real
// transform (fft_kissfft.cpp), or where kissfft is not to be had the
// report's own (fft_portable.cpp); report/CMakeLists.txt picks one. One
// object per length and thread: the plan is read-only once made, but the
// scratch buffer is not.
#pragma once

#include <complex>
#include <cstddef>

struct kiss_fftr_state;

namespace voxkiln::report {

class RealFft {
 public:
  // `size` must be even and at least 2.
  explicit RealFft(int size);
  ~RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  int size() const { return size_; }
  int bins() const { return size_ / 2 + 1; }

  // Forward transform of `size()` samples into `bins()` values, unscaled.
  void forward(const float* samples, std::complex<float>* spectrum);
  // Inverse transform of `bins()` values into `size()` samples, unscaled:
  // inverse(forward(x)) is size() * x.
  void inverse(const std::complex<float>* spectrum, float* samples);

 private:
  int size_;
  kiss_fftr_state* forward_plan_;
  kiss_fftr_state* inverse_plan_;
};

}  // namespace voxkiln::report
