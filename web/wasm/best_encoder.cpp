#include "wasm/best_encoder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cli/encoders/level.h"
#include "wasm/sound.h"

namespace voxkiln::web {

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

BestEncoder::BestEncoder(std::vector<float>&& source, int32_t source_rate, double source_peak,
                         const EncodeSettings& settings)
    : source_(std::move(source)), encoder_(best_options(source_rate, source_peak, settings)) {
  bytes_.reserve(static_cast<size_t>(std::ceil(static_cast<double>(source_.size()) * settings.rate / source_rate / 2)) +
                 16);
}

bool BestEncoder::step(int64_t samples) {
  if (finished_) return true;
  const int64_t count = std::min<int64_t>(samples, static_cast<int64_t>(source_.size()) - next_);
  if (count > 0) {
    encoder_.push(std::span<const float>(source_).subspan(static_cast<size_t>(next_), static_cast<size_t>(count)),
                  bytes_);
    next_ += count;
  }
  if (next_ < static_cast<int64_t>(source_.size())) return false;
  encoder_.finish(bytes_);
  source_ = {};
  finished_ = true;
  return true;
}

}  // namespace voxkiln::web
