#include "settings/seed_pipeline.h"

#include <memory>

namespace voxkiln::settings {
namespace {

// A decoded sample added to itself, keeping the low 16 bits: values beyond
// the 16-bit range wrap around instead of saturating.
int16_t double_wrapping_16(int16_t sample) {
  return static_cast<int16_t>(static_cast<uint16_t>(sample + sample));
}

}  // namespace

float seed_volume_factor(int32_t volume) {
  return static_cast<float>(static_cast<double>(volume) / 256.0);
}

std::vector<int16_t> seed_decode_adpcm(std::span<const uint8_t> bytes) {
  // The record is large and value-initialised: it starts as the engine
  // library does when it loads.
  auto engine = std::make_unique<EngineState>();
  std::vector<int16_t> samples(2 * bytes.size());
  engine_init_m6258(*engine);
  engine_adpcm2pcm(*engine, bytes.data(), samples.data(), static_cast<int32_t>(bytes.size()));
  for (int16_t& sample : samples) sample = double_wrapping_16(sample);
  return samples;
}

}  // namespace voxkiln::settings
