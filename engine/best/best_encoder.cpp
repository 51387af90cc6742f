// The best-mode pipeline: filter, level, converter, search.
#include "best/best_encoder.h"

#include <algorithm>
#include <stdexcept>

namespace voxkiln::best {

namespace {

// Handing the reference back lets the constructor check the options inside its initializer list:
// level_ is the first member, so bad options throw before level_ or search_ is built.
const BestOptions& checked(const BestOptions& options) {
  const std::string problem = validate(options);
  if (!problem.empty()) throw std::invalid_argument(problem);
  return options;
}

// Samples taken per round through the pipeline, to bound the scratch.
constexpr size_t kPieceSamples = 8192;

}  // namespace

BestEncoder::BestEncoder(const BestOptions& options, std::unique_ptr<RateConverter> converter)
    : level_(checked(options), converter ? options.src_rate : options.dst_rate),
      converter_(std::move(converter)),
      search_(search_options(options)) {}

void BestEncoder::take(std::span<const float> samples, std::vector<uint8_t>& bytes) {
  scaled_.clear();
  level_.push(samples, scaled_);
  convert(bytes);
}

void BestEncoder::convert(std::vector<uint8_t>& bytes) {
  if (!converter_) return search_.push(scaled_, bytes);
  targets_.clear();
  converter_->push(scaled_, targets_);
  search_.push(targets_, bytes);
}

void BestEncoder::push(std::span<const float> samples, std::vector<uint8_t>& bytes) {
  if (finished_) throw std::logic_error("BestEncoder::push after finish");
  while (!samples.empty()) {
    // A span of 20000 samples goes through as 8192, 8192 and 3616.
    const size_t take_now = std::min(samples.size(), kPieceSamples);
    take(samples.first(take_now), bytes);
    samples = samples.subspan(take_now);
  }
}

void BestEncoder::finish(std::vector<uint8_t>& bytes) {
  if (finished_) return;
  // Set before the work, so that if a stage throws, a second call returns at once and does not
  // flush twice.
  finished_ = true;
  scaled_.clear();
  level_.flush(scaled_);  // what the DC filter still holds
  // The filter's tail must enter the converter before that is flushed, as HqResampler refuses
  // input afterwards; the search ends last, once it has every converted sample.
  if (!scaled_.empty()) convert(bytes);
  if (converter_) {
    targets_.clear();
    converter_->flush(targets_);
    search_.push(targets_, bytes);
  }
  search_.finish(bytes);
}

}  // namespace voxkiln::best
