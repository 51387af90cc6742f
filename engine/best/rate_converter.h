// The seam between best mode's level stage and its search: a stream rate
// converter. The command line's and the page's is libsoxr (hq_resampler.h);
// a caller whose samples are at the destination rate already passes none.
#pragma once

#include <span>
#include <vector>

namespace voxkiln::best {

class RateConverter {
 public:
  virtual ~RateConverter() = default;
  // Takes `in` and appends to `out` the output samples that are ready.
  virtual void push(std::span<const float> in, std::vector<float>& out) = 0;
  // Ends the input and appends the rest of the output.
  virtual void flush(std::vector<float>& out) = 0;
};

}  // namespace voxkiln::best
