// Seed mode: the engine's pipeline on an engine record of the encoder's own,
// started as the compatible program starts a conversion, so that the bytes
// are the compatible program's for the same 16-bit samples.
#include <memory>

#include "codec_api/encoder_stream.h"
#include "level/level.h"
#include "pipeline/pipeline.h"

namespace voxkiln::codec_api {
namespace {

// The most bytes one piece can give: every output passes through the
// converter's area (at most kResampleOutSlots pending from earlier calls), a
// push appends at most 2 x kMaxRateRatio + 2 outputs, two outputs make a byte
// and a last odd one is completed at the finish.
constexpr size_t kPieceBytes =
    (kResampleOutSlots + kPieceSamples * (2 * static_cast<size_t>(kMaxRateRatio) + 2)) / 2 + 2;

class SeedStream final : public EncoderStream {
 public:
  explicit SeedStream(const voxkiln_encoder_options& options)
      : engine_(std::make_unique<EngineState>()), out_(std::make_unique<uint8_t[]>(kPieceBytes)) {
    engine_start_stream(*engine_, options.src_rate, options.dst_rate, static_cast<float>(options.gain));
  }

  std::span<const uint8_t> encode(std::span<const int16_t> samples) override {
    const int32_t n = engine_cvpcm(*engine_, samples.data(), out_.get(), static_cast<int32_t>(samples.size()));
    return {out_.get(), static_cast<size_t>(n)};
  }

  std::span<const uint8_t> encode(std::span<const float> samples) override {
    for (size_t i = 0; i < samples.size(); ++i) rounded_[i] = level::float_to_16_bits(samples[i]);
    return encode(std::span<const int16_t>(rounded_, samples.size()));
  }

  std::span<const uint8_t> finish() override {
    const int32_t n = engine_cvpcm_fin(*engine_, out_.get());
    return {out_.get(), static_cast<size_t>(n)};
  }

 private:
  std::unique_ptr<EngineState> engine_;  // large: on the heap
  std::unique_ptr<uint8_t[]> out_;
  int16_t rounded_[kPieceSamples] = {};
};

}  // namespace

std::unique_ptr<EncoderStream> make_seed_stream(const voxkiln_encoder_options& options) {
  return std::make_unique<SeedStream>(options);
}

}  // namespace voxkiln::codec_api
