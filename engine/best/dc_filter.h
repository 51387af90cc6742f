// The DC-removing high-pass of best mode: a second-order Butterworth section
// in double precision, transposed direct form II.
#pragma once

#include <span>

namespace voxkiln::best {

class DcFilter {
 public:
  // `cutoff_hz` well below `rate_hz` / 2.
  DcFilter(double rate_hz, double cutoff_hz);

  // Filters `samples` in place; the state carries over to the next call.
  void run(std::span<double> samples);

 private:
  double b0_, b1_, b2_, a1_, a2_;
  double s1_ = 0, s2_ = 0;
};

}  // namespace voxkiln::best
