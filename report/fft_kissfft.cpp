/*
 * Runs the fixed-length real FFT on two kissfft plans, one per direction, which the constructor
 * makes and the destructor frees. Both transforms write straight into the caller's buffers.
 */
#include "fft.h"

#include <stdexcept>

#include <kiss_fftr.h>

namespace voxkiln::report {

static_assert(sizeof(kiss_fft_cpx) == sizeof(std::complex<float>),
              "kissfft's complex type is laid out as std::complex<float>");

RealFft::RealFft(int size)
    : size_(size),
      forward_plan_(kiss_fftr_alloc(size, 0, nullptr, nullptr)),
      inverse_plan_(kiss_fftr_alloc(size, 1, nullptr, nullptr)) {
  // A throwing constructor never reaches the destructor, so whichever plan was made is freed here
  // first; freeing a null one does nothing.
  if (size < 2 || size % 2 != 0 || forward_plan_ == nullptr || inverse_plan_ == nullptr) {
    kiss_fftr_free(forward_plan_);
    kiss_fftr_free(inverse_plan_);
    throw std::invalid_argument("FFT length must be even and at least 2");
  }
}

RealFft::~RealFft() {
  kiss_fftr_free(forward_plan_);
  kiss_fftr_free(inverse_plan_);
}

void RealFft::forward(const float* samples, std::complex<float>* spectrum) {
  kiss_fftr(forward_plan_, samples, reinterpret_cast<kiss_fft_cpx*>(spectrum));
}

void RealFft::inverse(const std::complex<float>* spectrum, float* samples) {
  kiss_fftri(inverse_plan_, reinterpret_cast<const kiss_fft_cpx*>(spectrum), samples);
}

}  // namespace voxkiln::report
