// The first stage of best mode: samples as the search (or the converter in
// front of it) takes them. Each sample is cleaned: not a number counts as 0,
// and infinities and huge values are held to +-2^20 full scale. It then
// passes the DC-removing high-pass (dc_filter.h; optional, on by default)
// and is scaled onto the model's full scale, gain and headroom included.
//
// The DC filter delays, so push() appends only the samples its input
// completes and flush() the rest: as many in all as were pushed, aligned
// with the input sample for sample.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "best/best_options.h"
#include "best/dc_filter.h"

namespace voxkiln::best {

// Input samples are held to +-2^20 full scale: beyond anything the lowest
// gain brings into the accumulator's range, and small enough that the DC
// filter's running sums keep their precision after such a sample has passed.
inline constexpr double kSampleBound = 1048576.0;

// A sample as the pipeline takes it: not a number counts as silence (as it
// rounds to 0 in seed mode), infinities and huge values are held to
// kSampleBound. One such sample in the running sums or the converter's
// filter would otherwise spoil everything after it.
double clean_sample(float sample);

class SampleLevel {
 public:
  // `rate_hz`: the rate of the samples pushed, which the DC filter is made for.
  SampleLevel(const BestOptions& options, double rate_hz);

  void push(std::span<const float> samples, std::vector<float>& out);
  void flush(std::vector<float>& out);

 private:
  void scale(std::span<const double> level, std::vector<float>& out) const;

  std::optional<DcFilter> dc_filter_;
  double scale_;  // sample to accumulator units, gain and headroom included
  std::vector<double> input_;
  std::vector<double> filtered_;
};

}  // namespace voxkiln::best
