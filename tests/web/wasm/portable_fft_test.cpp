// The page's FFT (report/fft_portable.cpp) against the transform's
// definition summed in double: powers of two of every size the report uses
// and the direct transform of other even lengths, forward and back.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "report/fft.h"

namespace {

using voxkiln::report::RealFft;

// sum_j x[j] exp(-2 pi i j k / n) for k <= n / 2.
std::vector<std::complex<double>> Dft(const std::vector<float>& x) {
  const size_t n = x.size();
  std::vector<std::complex<double>> out(n / 2 + 1);
  for (size_t k = 0; k < out.size(); ++k) {
    for (size_t j = 0; j < n; ++j) {
      out[k] += double{x[j]} * std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>((j * k) % n) /
                                                     static_cast<double>(n));
    }
  }
  return out;
}

class PortableFftTest : public testing::TestWithParam<int> {};

TEST_P(PortableFftTest, ForwardIsTheDefinitionAndInverseUndoesIt) {
  const int size = GetParam();
  std::mt19937 random(static_cast<unsigned>(size));
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  RealFft fft(size);
  ASSERT_EQ(fft.bins(), size / 2 + 1);
  // Float rounding grows with the length; a wrong twiddle or index is off
  // by about a value's size.
  const double tolerance = 1e-6 * size;
  for (int round = 0; round < 3; ++round) {
    std::vector<float> x(static_cast<size_t>(size));
    for (float& v : x) v = uniform(random);
    std::vector<std::complex<float>> spectrum(static_cast<size_t>(fft.bins()));
    fft.forward(x.data(), spectrum.data());
    const std::vector<std::complex<double>> expected = Dft(x);
    for (size_t k = 0; k < expected.size(); ++k) {
      ASSERT_NEAR(spectrum[k].real(), expected[k].real(), tolerance) << "bin " << k;
      ASSERT_NEAR(spectrum[k].imag(), expected[k].imag(), tolerance) << "bin " << k;
    }
    std::vector<float> back(static_cast<size_t>(size));
    fft.inverse(spectrum.data(), back.data());
    for (size_t j = 0; j < x.size(); ++j) {
      ASSERT_NEAR(back[j] / static_cast<double>(size), x[j], 1e-5) << "sample " << j;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, PortableFftTest, testing::Values(2, 4, 8, 16, 1024, 4096, 6, 10, 24));

TEST(PortableFftTest, RefusesOddAndTinyLengths) {
  for (const int size : {0, 1, 3, 7}) EXPECT_THROW(RealFft{size}, std::invalid_argument) << size;
}

}  // namespace
