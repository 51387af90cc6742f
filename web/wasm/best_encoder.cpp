#include "wasm/best_encoder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cli/level.h"
#include "wasm/sound.h"

namespace voxkiln::web {
namespace {

// A full-scale sample (1.0) at gain 1 reaches the accumulator's full scale.
constexpr double kAccumulatorFullScale = 2048.0;

}  // namespace

best::BestOptions best_options(int32_t source_rate, double source_peak, const EncodeSettings& settings) {
  best::BestOptions options;
  options.src_rate = source_rate;
  options.dst_rate = settings.rate;
  options.effort = settings.effort;
  options.model = settings.model;
  options.shape_strength = settings.shape_strength;
  options.headroom_db = settings.headroom_db;
  // Gain or normalisation, then the volume on voxkilnwin's scale.
  options.gain = cli::level_factor(settings.level, source_peak) * settings.volume / 256.0;
  const std::string problem = best::validate(options);
  if (!problem.empty()) throw InputError(problem);
  return options;
}

BestEncoder::BestEncoder(std::span<const float> resampled, int32_t source_rate, double source_peak,
                         const EncodeSettings& settings)
    : options_(best_options(source_rate, source_peak, settings)),
      search_(best::search_options(options_)),
      scale_(kAccumulatorFullScale * options_.gain * std::pow(10.0, -options_.headroom_db / 20.0)),
      resampled_(resampled.begin(), resampled.end()) {
  if (options_.dc_filter) dc_filter_.emplace(options_.dst_rate);
  bytes_.reserve(resampled_.size() / 2 + 16);
}

bool BestEncoder::step(int64_t samples) {
  if (finished_) return true;
  const int64_t count = std::min<int64_t>(samples, static_cast<int64_t>(resampled_.size()) - next_);
  if (count > 0) {
    const auto piece = std::span<const float>(resampled_).subspan(static_cast<size_t>(next_), static_cast<size_t>(count));
    level_.assign(piece.begin(), piece.end());
    encode_level();
    next_ += count;
  }
  if (next_ < static_cast<int64_t>(resampled_.size())) return false;
  // The DC filter's delayed samples, then the search's last codes.
  level_.clear();
  if (dc_filter_) encode_level();
  search_.finish(bytes_);
  finished_ = true;
  return true;
}

void BestEncoder::encode_level() {
  std::span<const double> level = level_;
  if (dc_filter_) {
    filtered_.clear();
    if (level_.empty()) {
      dc_filter_->flush(filtered_);
    } else {
      dc_filter_->run(level_, filtered_);
    }
    level = filtered_;
  }
  targets_.resize(level.size());
  for (size_t i = 0; i < level.size(); ++i) targets_[i] = static_cast<float>(level[i] * scale_);
  search_.push(targets_, bytes_);
}

}  // namespace voxkiln::web
