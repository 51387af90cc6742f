// The public face of the searches: checks, target clean-up, byte packing.
#include "trellis/search_encoder.h"

#include <cmath>
#include <stdexcept>

#include "trellis/searcher.h"

namespace voxkiln::trellis {

namespace {

constexpr float kTargetBound = 65536.0f;

// The finite test must come first: fmin and fmax drop a NaN operand, so a NaN would otherwise come
// out as 65536, not 0.
float clean_target(float target) {
  if (!std::isfinite(target)) return 0.0f;
  return std::fmax(-kTargetBound, std::fmin(kTargetBound, target));
}

}  // namespace

SearchEncoder::SearchEncoder(const SearchOptions& options) {
  const std::string problem = validate(options);
  if (!problem.empty()) throw std::invalid_argument(problem);
  // Relies on the check above, since make_searcher takes options as already validated.
  searcher_ = make_searcher(options);
}

// Defined here, where Searcher is a complete type, as unique_ptr needs to delete it.
SearchEncoder::~SearchEncoder() = default;
SearchEncoder::SearchEncoder(SearchEncoder&&) noexcept = default;
SearchEncoder& SearchEncoder::operator=(SearchEncoder&&) noexcept = default;

// Takes effect at the next push or finish, which binds the sink anew.
void SearchEncoder::set_reconstruction(std::vector<int32_t>* accumulators) {
  reconstruction_ = accumulators;
}

void SearchEncoder::push(std::span<const float> targets, std::vector<uint8_t>& bytes) {
  if (finished_) throw std::logic_error("SearchEncoder::push after finish");
  // Keeps clean_.back() below valid.
  if (targets.empty()) return;
  clean_.resize(targets.size());
  for (size_t i = 0; i < targets.size(); ++i) clean_[i] = clean_target(targets[i]);
  last_target_ = clean_.back();
  samples_in_ += targets.size();
  sink_.bind(&bytes, reconstruction_);
  searcher_->push(clean_, sink_);
}

void SearchEncoder::finish(std::vector<uint8_t>& bytes) {
  if (finished_) return;
  sink_.bind(&bytes, reconstruction_);
  // Five targets become six codes, three whole bytes; last_target_ is already cleaned, so it can
  // go straight to the searcher.
  if (samples_in_ % 2 != 0) {
    const float hold = last_target_;
    searcher_->push(std::span<const float>(&hold, 1), sink_);
  }
  searcher_->finish(sink_);
  finished_ = true;
}

}  // namespace voxkiln::trellis
