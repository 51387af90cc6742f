/*
 * Feeds the source to best mode's encoder one piece per step call and gathers the bytes it puts
 * out. The options are checked before the encoder is built, so refused settings throw from the
 * constructor.
 */
#include "wasm/best_job.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "best/hq_best.h"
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

// Best mode's pipeline with libsoxr's converter, as the command line runs it.
best::BestEncoder hq_encoder(const best::BestOptions& options) {
  return best::BestEncoder(options, best::hq_converter(options));
}

}  // namespace

BestJob::BestJob(std::vector<float>&& source, int32_t source_rate, double source_peak,
                 const settings::EncodeSettings& settings)
    : source_(std::move(source)), encoder_(hq_encoder(checked_options(source_rate, source_peak, settings))) {
  // Room for one byte per two samples at the destination rate, worked out in double. 44100 samples
  // at 44100 Hz going to 15625 Hz make 15625 samples, so 7812.5 is rounded up to 7813, plus 16
  // spare.
  bytes_.reserve(static_cast<size_t>(std::ceil(static_cast<double>(source_.size()) * settings.rate / source_rate / 2)) +
                 16);
}

bool BestJob::step(int64_t samples) {
  if (finished_) return true;
  const int64_t count = std::min<int64_t>(samples, static_cast<int64_t>(source_.size()) - next_);
  if (count > 0) {
    encoder_.push(std::span<const float>(source_).subspan(static_cast<size_t>(next_), static_cast<size_t>(count)),
                  bytes_);
    next_ += count;
  }
  // The encoder is finished in the same call that pushes the last samples; an empty source gets
  // there on the first call.
  if (next_ < static_cast<int64_t>(source_.size())) return false;
  encoder_.finish(bytes_);
  source_ = {};
  finished_ = true;
  return true;
}

}  // namespace voxkiln::web
