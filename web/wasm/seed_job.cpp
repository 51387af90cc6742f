/*
 * Encodes a sound in pieces: the constructor prepares 16-bit samples and opens the engine's
 * stream, step feeds it and appends what comes out to bytes_, and the call that takes the last
 * sample also drains the engine.
 */
#include "wasm/seed_job.h"

#include <algorithm>
#include <cmath>

#include "level/level.h"
#include "pipeline/pipeline.h"
#include "settings/seed_pipeline.h"

namespace voxkiln::web {
namespace {

// Output room beyond a piece's share: the drain's block and the samples the
// converter holds back between calls.
constexpr int64_t kRoomSlack = 4096;

}  // namespace

SeedJob::SeedJob(const Sound& sound, const settings::EncodeSettings& settings)
    : engine_(std::make_unique<EngineState>()) {
  samples_ = level::float_to_16_bits(sound.samples,
                                     level::level_factor(settings.level, level::float_peak(sound.samples)));
  ratio_ = static_cast<double>(settings.rate) / sound.rate;
  bytes_.reserve(static_cast<size_t>(std::ceil(samples_.size() * ratio_ / 2.0)) + 16);
  engine_start_stream(*engine_, sound.rate, settings.rate, settings::seed_volume_factor(settings.volume));
}

// With 10 samples and pieces of 4, the calls take 4, 4 and 2, and the third returns true. A sound
// with no samples goes straight to the drain.
bool SeedJob::step(int64_t samples) {
  // Keeps a further call from draining the stream twice.
  if (finished_) return true;
  const int64_t count = std::min<int64_t>(samples, static_cast<int64_t>(samples_.size()) - next_);
  if (count > 0) {
    room_.resize(static_cast<size_t>(std::ceil(static_cast<double>(count) * ratio_ / 2.0)) + kRoomSlack);
    const int32_t n = engine_cvpcm(*engine_, samples_.data() + next_, room_.data(), static_cast<int32_t>(count));
    // A negative count would make the range run backwards, so it appends nothing.
    bytes_.insert(bytes_.end(), room_.begin(), room_.begin() + std::max(0, n));
    next_ += count;
  }
  if (next_ < static_cast<int64_t>(samples_.size())) return false;
  room_.resize(kRoomSlack);
  const int32_t f = engine_cvpcm_fin(*engine_, room_.data());
  bytes_.insert(bytes_.end(), room_.begin(), room_.begin() + std::max(0, f));
  finished_ = true;
  return true;
}

}  // namespace voxkiln::web
