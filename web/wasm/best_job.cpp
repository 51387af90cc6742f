#include "wasm/best_job.h"

#include <algorithm>
#include <string>

#include "level/level.h"
#include "wasm/sound.h"

namespace voxkiln::web {
namespace {

// Best mode's options for `settings`, checked: InputError says what is wrong.
best::BestOptions checked_options(int32_t source_rate, double source_peak, const settings::EncodeSettings& settings) {
  const best::BestOptions options =
      settings::best_options_for(settings, source_rate, level::level_factor(settings.level, source_peak));
  const std::string problem = best::validate(options);
  if (!problem.empty()) throw InputError(problem);
  return options;
}

}  // namespace

BestJob::BestJob(std::span<const float> resampled, int32_t source_rate, double source_peak,
                 const settings::EncodeSettings& settings)
    : encoder_(checked_options(source_rate, source_peak, settings), nullptr),
      resampled_(resampled.begin(), resampled.end()) {
  bytes_.reserve(resampled_.size() / 2 + 16);
}

bool BestJob::step(int64_t samples) {
  if (finished_) return true;
  const int64_t count = std::min<int64_t>(samples, static_cast<int64_t>(resampled_.size()) - next_);
  if (count > 0) {
    encoder_.push(std::span<const float>(resampled_).subspan(static_cast<size_t>(next_), static_cast<size_t>(count)),
                  bytes_);
    next_ += count;
  }
  if (next_ < static_cast<int64_t>(resampled_.size())) return false;
  encoder_.finish(bytes_);
  finished_ = true;
  return true;
}

}  // namespace voxkiln::web
