// High-quality sample-rate conversion for best mode and the reports: libsoxr
// at its very-high-quality setting (28-bit precision, linear phase), one
// channel of float samples.
//
// The pass band ends at `passband_end` of the lower of the two Nyquist
// frequencies (kDefaultPassbandEnd: 0.95, so 7.42 kHz at 15625 Hz out);
// the stop band begins at that Nyquist frequency, so nothing aliases.
// Output sample n lies at time n / out_rate of the input's time axis: the
// filter's delay is taken out, and the output holds
// round(in.size() * out_rate / in_rate) samples for the whole input.
//
// The conversion is deterministic: libsoxr runs on one thread, and the
// streaming class feeds it in blocks of a fixed size whatever pieces its
// caller pushes, so any split of the input gives the same output.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "best/passband.h"
#include "best/rate_converter.h"

namespace voxkiln::best {

// Thrown for rates that are not finite and positive, a pass band outside
// kMinPassbandEnd..kMaxPassbandEnd, or an error libsoxr reports.
class ResamplerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole of `in` converted in one call.
std::vector<float> resample_hq(std::span<const float> in, double in_rate, double out_rate,
                               double passband_end = kDefaultPassbandEnd);

// A stream converter: push pieces of any size, take the output as it comes,
// flush at the end. Memory stays bounded on any length.
class HqResampler final : public RateConverter {
 public:
  HqResampler(double in_rate, double out_rate, double passband_end = kDefaultPassbandEnd);
  ~HqResampler() override;
  HqResampler(HqResampler&&) noexcept;
  HqResampler& operator=(HqResampler&&) noexcept;
  HqResampler(const HqResampler&) = delete;
  HqResampler& operator=(const HqResampler&) = delete;

  // Takes `in` and appends to `out` the output samples that are ready.
  void push(std::span<const float> in, std::vector<float>& out) override;
  // Ends the input and appends the rest of the output. Pushing after a flush
  // is an error (ResamplerError).
  void flush(std::vector<float>& out) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace voxkiln::best
