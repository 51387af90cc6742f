// Cleaning, DC filter and level of best mode's samples.
#include "best/sample_level.h"

#include <algorithm>
#include <cmath>

namespace voxkiln::best {
double clean_sample(float sample) {
  if (std::isnan(sample)) return 0.0;
  return std::clamp(static_cast<double>(sample), -kSampleBound, kSampleBound);
}

SampleLevel::SampleLevel(const BestOptions& options, double rate_hz)
    // A full-scale sample (1.0, 16-bit full scale) at gain 1 reaches the
    // model's full scale: for the chip sample16 * 1/16, as in seed mode.
    : scale_(models::full_scale(level_model(options)) * options.gain * std::pow(10.0, -options.headroom_db / 20.0)) {
  if (options.dc_filter) dc_filter_.emplace(rate_hz);
}

void SampleLevel::push(std::span<const float> samples, std::vector<float>& out) {
  input_.resize(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) input_[i] = clean_sample(samples[i]);
  if (!dc_filter_) return scale(input_, out);
  filtered_.clear();
  dc_filter_->run(input_, filtered_);
  scale(filtered_, out);
}

void SampleLevel::flush(std::vector<float>& out) {
  if (!dc_filter_) return;
  filtered_.clear();
  dc_filter_->flush(filtered_);
  scale(filtered_, out);
}

void SampleLevel::scale(std::span<const double> level, std::vector<float>& out) const {
  for (const double x : level) out.push_back(static_cast<float>(x * scale_));
}

}  // namespace voxkiln::best
