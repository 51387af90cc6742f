#include "cli/seed_encoder.h"

#include <memory>
#include <string>

#include "cli/seed_pipeline.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

class SeedEncoder final : public Encoder {
 public:
  explicit SeedEncoder(const EncodeSettings& settings) : settings_(settings) {}

  std::vector<uint8_t> encode(const Source& source) const override {
    // The record is large and value-initialised: it starts as the engine
    // library does when it loads.
    auto engine = std::make_unique<EngineState>();
    if (int64_t{settings_.rate} > kMaxRateRatio * int64_t{source.rate}) {
      throw soundio::FileError(source.path, "cannot convert " + std::to_string(source.rate) + " Hz to " +
                                                std::to_string(settings_.rate) + " Hz: at most " +
                                                std::to_string(kMaxRateRatio) + " times the source's rate");
    }
    // Sound files are rounded to 16 bits first; ADPCM sources are decoded as
    // the compatible program decodes them. Both then take the same path.
    std::vector<int16_t> samples;
    if (source.kind == SourceKind::kAdpcm) {
      samples = seed_decode_adpcm(*engine, source.adpcm);
      samples = scale_16_bits(samples, level_factor(settings_.level, int16_peak(samples)));
    } else {
      samples = float_to_16_bits(source.samples, level_factor(settings_.level, float_peak(source.samples)));
    }
    std::optional<std::vector<uint8_t>> bytes =
        seed_convert(*engine, samples, source.rate, settings_.rate, seed_volume_factor(settings_.volume));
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
