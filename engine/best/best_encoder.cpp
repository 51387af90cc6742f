// The best-mode pipeline: filter, level, converter, search.
#include "best/best_encoder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace voxkiln::best {

namespace {

// A full-scale sample (1.0, 16-bit full scale) at gain 1 reaches the
// accumulator's full scale: sample16 * 1/16 in seed mode's terms.
constexpr double kAccumulatorFullScale = 2048.0;

const BestOptions& checked(const BestOptions& options) {
  const std::string problem = validate(options);
  if (!problem.empty()) throw std::invalid_argument(problem);
  return options;
}

// Samples taken per round through the pipeline, to bound the scratch.
constexpr size_t kPieceSamples = 8192;

// Input samples are held to +-2^20 full scale: beyond anything the lowest
// gain brings into the accumulator's range, and small enough that the DC
// filter's running sums keep their precision after such a sample has passed.
constexpr double kSampleBound = 1048576.0;

// A sample as the pipeline takes it: not a number counts as silence (as it
// rounds to 0 in seed mode), infinities and huge values are held to the
// bound. One such sample in the running sums or the converter's filter would
// otherwise spoil everything after it.
double clean_sample(float sample) {
  if (std::isnan(sample)) return 0.0;
  return std::clamp(static_cast<double>(sample), -kSampleBound, kSampleBound);
}

}  // namespace

BestEncoder::BestEncoder(const BestOptions& options)
    : options_(checked(options)),
      scale_(kAccumulatorFullScale * options.gain * std::pow(10.0, -options.headroom_db / 20.0)),
      resampler_(options.src_rate, options.dst_rate, options.bandwidth),
      search_(search_options(options)) {
  if (options.dc_filter) dc_filter_.emplace(options.src_rate);
}

void BestEncoder::take(std::span<const float> samples, std::vector<uint8_t>& bytes) {
  const std::span<const double> level = filter(samples);
  scaled_.resize(level.size());
  for (size_t i = 0; i < level.size(); ++i) scaled_[i] = static_cast<float>(level[i] * scale_);
  targets_.clear();
  resampler_.push(scaled_, targets_);
  search_.push(targets_, bytes);
}

std::span<const double> BestEncoder::filter(std::span<const float> samples) {
  input_.resize(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) input_[i] = clean_sample(samples[i]);
  if (!dc_filter_) return input_;
  filtered_.clear();
  if (samples.empty()) {
    dc_filter_->flush(filtered_);
  } else {
    dc_filter_->run(input_, filtered_);
  }
  return filtered_;
}

void BestEncoder::push(std::span<const float> samples, std::vector<uint8_t>& bytes) {
  if (finished_) throw std::logic_error("BestEncoder::push after finish");
  while (!samples.empty()) {
    const size_t take_now = std::min(samples.size(), kPieceSamples);
    take(samples.first(take_now), bytes);
    samples = samples.subspan(take_now);
  }
}

void BestEncoder::finish(std::vector<uint8_t>& bytes) {
  if (finished_) return;
  finished_ = true;
  // An empty piece flushes the DC filter.
  if (dc_filter_) take({}, bytes);
  targets_.clear();
  resampler_.flush(targets_);
  search_.push(targets_, bytes);
  search_.finish(bytes);
}

std::vector<uint8_t> encode_best(std::span<const float> samples, const BestOptions& options) {
  BestEncoder encoder(options);
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(static_cast<double>(samples.size()) * options.dst_rate /
                                    options.src_rate / 2) + 16);
  encoder.push(samples, bytes);
  encoder.finish(bytes);
  return bytes;
}

}  // namespace voxkiln::best
