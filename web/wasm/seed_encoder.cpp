/*
 * Turns a sound into ADPCM bytes piece by piece: the constructor levels and rounds the samples and
 * starts the engine's stream, and repeated calls of step push them through until the engine is
 * drained. The engine, next_ and bytes_ carry the state from call to call, so the samples go
 * through once and in order.
 */
#include "wasm/seed_encoder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cli/encoders/level.h"
#include "cli/encoders/seed_pipeline.h"
#include "pipeline/pipeline.h"

namespace voxkiln::web {
namespace {

// Output room beyond a piece's share: the drain's block and the samples the
// converter holds back between calls.
constexpr int64_t kRoomSlack = 4096;

}  // namespace

SeedEncoder::SeedEncoder(const Sound& sound, const EncodeSettings& settings)
    : engine_(std::make_unique<EngineState>()) {
  // Both sides are 64-bit so that the product cannot overflow, and the check comes before the
  // samples are converted.
  if (int64_t{settings.rate} > kMaxRateRatio * int64_t{sound.rate}) {
    throw InputError("cannot convert " + std::to_string(sound.rate) + " Hz to " + std::to_string(settings.rate) +
                     " Hz in seed mode: at most " + std::to_string(kMaxRateRatio) + " times the source's rate");
  }
  samples_ = cli::float_to_16_bits(sound.samples,
                                   cli::level_factor(settings.level, cli::float_peak(sound.samples)));
  ratio_ = static_cast<double>(settings.rate) / sound.rate;
  bytes_.reserve(static_cast<size_t>(std::ceil(samples_.size() * ratio_ / 2.0)) + 16);
  engine_start_stream(*engine_, sound.rate, settings.rate, cli::seed_volume_factor(settings.volume));
}

bool SeedEncoder::step(int64_t samples) {
  if (finished_) return true;
  const int64_t count = std::min<int64_t>(samples, static_cast<int64_t>(samples_.size()) - next_);
  if (count > 0) {
    // Two output samples share a byte, hence the half: 48000 samples at ratio 0.5 need 12000
    // bytes, plus the slack. The engine call is given no room size, so the resize must come first.
    room_.resize(static_cast<size_t>(std::ceil(count * ratio_ / 2.0)) + kRoomSlack);
    const int32_t n = engine_cvpcm(*engine_, samples_.data() + next_, room_.data(), static_cast<int32_t>(count));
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
