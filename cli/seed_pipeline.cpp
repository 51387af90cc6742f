#include "cli/seed_pipeline.h"

#include <limits>

namespace voxkiln::cli {
namespace {

constexpr int64_t kMaxByteCount = std::numeric_limits<int32_t>::max();
// Output room beyond the estimate, and the point within it past which the
// encode is taken to have run away: the compatible program's figures.
constexpr int64_t kOutputSlack = 2048;
constexpr int64_t kGuardSlack = 1024;

// A decoded sample added to itself, keeping the low 16 bits: values beyond
// the 16-bit range wrap around instead of saturating.
int16_t double_wrapping_16(int16_t sample) {
  return static_cast<int16_t>(static_cast<uint16_t>(sample + sample));
}

}  // namespace

float seed_volume_factor(int32_t volume) {
  return static_cast<float>(static_cast<double>(volume) / 256.0);
}

std::vector<int16_t> seed_decode_adpcm(EngineState& engine, std::span<const uint8_t> bytes) {
  std::vector<int16_t> samples(2 * bytes.size());
  engine_init_m6258(engine);
  engine_adpcm2pcm(engine, bytes.data(), samples.data(), static_cast<int32_t>(bytes.size()));
  for (int16_t& sample : samples) sample = double_wrapping_16(sample);
  return samples;
}

std::optional<std::vector<uint8_t>> seed_convert(EngineState& engine, std::span<const int16_t> samples,
                                                 int32_t src_rate, int32_t dst_rate, float volume) {
  // The samples' byte count, as the compatible program holds it.
  const int64_t data_size = 2 * static_cast<int64_t>(samples.size());
  if (data_size > kMaxByteCount || src_rate <= 0) return std::nullopt;
  const int64_t estimate = data_size * dst_rate / src_rate;
  if (estimate < 0 || estimate > kMaxByteCount - kOutputSlack) return std::nullopt;

  std::vector<uint8_t> out(static_cast<size_t>(estimate + kOutputSlack));
  engine_start_stream(engine, src_rate, dst_rate, volume);
  const int32_t n = engine_cvpcm(engine, samples.data(), out.data(), static_cast<int32_t>(samples.size()));
  if (n < 0 || int64_t{4} * n >= estimate + kGuardSlack) return std::nullopt;
  const int32_t f = engine_cvpcm_fin(engine, out.data() + n);
  if (f < 0 || int64_t{n} + f > kMaxByteCount) return std::nullopt;
  out.resize(static_cast<size_t>(n) + static_cast<size_t>(f));
  return out;
}

}  // namespace voxkiln::cli
