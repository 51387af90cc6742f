#include "cli/encoders/seed_encoder.h"

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "cli/encoders/codec_encoder.h"
#include "settings/seed_pipeline.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

constexpr int64_t kMaxByteCount = std::numeric_limits<int32_t>::max();
// Output room beyond the estimate, and the point within it past which the
// encode is taken to have run away: the compatible program's figures.
constexpr int64_t kOutputSlack = 2048;
constexpr int64_t kGuardSlack = 1024;

// The samples through libvoxkiln-codec's seed mode: the engine's pipeline
// started as the compatible program starts it (engine_start_stream), so the
// same samples give the same bytes. nullopt, as the compatible program
// refuses it, when the output estimate (2 x samples x dst_rate / src_rate)
// is no count its output room can be sized for, or when the counts run past
// its guards. Throws CodecError when the library refuses the rates.
std::optional<std::vector<uint8_t>> seed_convert(std::span<const int16_t> samples, int32_t src_rate,
                                                 int32_t dst_rate, float volume) {
  // The samples' byte count, as the compatible program holds it.
  const int64_t data_size = 2 * static_cast<int64_t>(samples.size());
  if (data_size > kMaxByteCount || src_rate <= 0) return std::nullopt;
  const int64_t estimate = data_size * dst_rate / src_rate;
  if (estimate < 0 || estimate > kMaxByteCount - kOutputSlack) return std::nullopt;

  voxkiln_encoder_options options;
  voxkiln_encoder_options_init(&options);
  options.mode = VOXKILN_MODE_SEED;
  options.src_rate = src_rate;
  options.dst_rate = dst_rate;
  options.gain = volume;  // exact: the library stores it as this float again
  CodecEncoder encoder(options);
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(estimate + kOutputSlack));
  encoder.write(samples, out);
  const int64_t n = static_cast<int64_t>(out.size());
  if (4 * n >= estimate + kGuardSlack) return std::nullopt;
  encoder.finish(out);
  if (static_cast<int64_t>(out.size()) > kMaxByteCount) return std::nullopt;
  return out;
}

class SeedEncoder final : public Encoder {
 public:
  explicit SeedEncoder(const EncodeSettings& settings) : settings_(settings) {}

  std::vector<uint8_t> encode(const Source& source) const override {
    const std::string problem = settings::rate_ratio_problem(source.rate, settings_.rate);
    if (!problem.empty()) throw soundio::FileError(source.path, problem);
    // Sound files are rounded to 16 bits first; ADPCM sources are decoded as
    // the compatible program decodes them. Both then take the same path.
    std::vector<int16_t> samples;
    if (source.kind == SourceKind::kAdpcm) {
      samples = settings::seed_decode_adpcm(source.adpcm);
      samples = level::scale_16_bits(samples, level::level_factor(settings_.level, level::int16_peak(samples)));
    } else {
      samples = level::float_to_16_bits(source.samples,
                                        level::level_factor(settings_.level, level::float_peak(source.samples)));
    }
    std::optional<std::vector<uint8_t>> bytes;
    try {
      bytes = seed_convert(samples, source.rate, settings_.rate, settings::seed_volume_factor(settings_.volume));
    } catch (const CodecError& error) {
      throw soundio::FileError(source.path, std::string("cannot convert: ") + error.what());
    }
    if (!bytes) throw soundio::FileError(source.path, "cannot convert: the output would be too large");
    return std::move(*bytes);
  }

 private:
  EncodeSettings settings_;
};

}  // namespace

std::unique_ptr<Encoder> make_seed_encoder(const EncodeSettings& settings) {
  return std::make_unique<SeedEncoder>(settings);
}

}  // namespace voxkiln::cli
