#include "wasm/best_encoder.h"

#include <algorithm>
#include <string>

#include "cli/level.h"
#include "wasm/sound.h"

namespace voxkiln::web {

trellis::SearchOptions search_options(const EncodeSettings& settings) {
  trellis::SearchOptions options;
  options.effort = settings.effort;
  options.model = settings.model;
  options.shape_strength = settings.shape_strength;
  const std::string problem = trellis::validate(options);
  if (!problem.empty()) throw InputError(problem);
  return options;
}

BestEncoder::BestEncoder(std::span<const float> resampled, double source_peak, const EncodeSettings& settings)
    : search_(search_options(settings)), resampled_(resampled.begin(), resampled.end()) {
  const double factor = cli::level_factor(settings.level, source_peak) * settings.volume / 256.0;
  scale_ = static_cast<float>(factor * kAccumulatorFullScale);
  bytes_.reserve(resampled_.size() / 2 + 16);
}

bool BestEncoder::step(int64_t samples) {
  if (finished_) return true;
  const int64_t count = std::min<int64_t>(samples, static_cast<int64_t>(resampled_.size()) - next_);
  if (count > 0) {
    piece_.resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
      piece_[static_cast<size_t>(i)] = resampled_[static_cast<size_t>(next_ + i)] * scale_;
    }
    search_.push(piece_, bytes_);
    next_ += count;
  }
  if (next_ < static_cast<int64_t>(resampled_.size())) return false;
  search_.finish(bytes_);
  finished_ = true;
  return true;
}

}  // namespace voxkiln::web
