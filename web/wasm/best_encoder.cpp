/*
 * Runs samples through best mode's level stage and then its search, a piece per step call,
 * collecting the encoded bytes in bytes_. best_options turns the page's settings into checked
 * options before either stage is built from them.
 */
#include "wasm/best_encoder.h"

#include <algorithm>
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

BestEncoder::BestEncoder(std::span<const float> resampled, int32_t source_rate, double source_peak,
                         const EncodeSettings& settings)
    : options_(best_options(source_rate, source_peak, settings)),
      level_(options_, options_.dst_rate),
      search_(best::search_options(options_)),
      resampled_(resampled.begin(), resampled.end()) {
  bytes_.reserve(resampled_.size() / 2 + 16);
}

// next_ marks how many samples have been taken. The call that takes the last one also flushes the
// level stage, pushes what came out and finishes the search; finished_ keeps later calls from
// doing that again.
bool BestEncoder::step(int64_t samples) {
  if (finished_) return true;
  const int64_t count = std::min<int64_t>(samples, static_cast<int64_t>(resampled_.size()) - next_);
  targets_.clear();
  if (count > 0) {
    level_.push(std::span<const float>(resampled_).subspan(static_cast<size_t>(next_), static_cast<size_t>(count)),
                targets_);
    next_ += count;
  }
  const bool all_taken = next_ == static_cast<int64_t>(resampled_.size());
  // Must come before the push below, or the last held targets would never reach the search.
  if (all_taken) level_.flush(targets_);  // what the DC filter still holds
  search_.push(targets_, bytes_);
  if (!all_taken) return false;
  search_.finish(bytes_);
  finished_ = true;
  return true;
}

}  // namespace voxkiln::web
