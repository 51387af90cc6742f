// Seed mode: the engine's pipeline on an engine record of the encoder's own,
// started as the compatible program starts a conversion, so that the bytes
// are the compatible program's for the same 16-bit samples.
#include <cmath>
#include <limits>
#include <memory>

#include "codec_api/encoder_stream.h"
#include "pipeline/pipeline.h"

namespace voxkiln::codec_api {
namespace {

// The most bytes one piece can give: every output passes through the
// converter's area (at most kResampleOutSlots pending from earlier calls), a
// push appends at most 2 x kMaxRateRatio + 2 outputs, two outputs make a byte
// and a last odd one is completed at the finish.
constexpr size_t kPieceBytes =
    (kResampleOutSlots + kPieceSamples * (2 * static_cast<size_t>(kMaxRateRatio) + 2)) / 2 + 2;

// A float sample on the 16-bit scale, rounded to nearest with ties to even,
// saturated; not a number gives 0. As voxkiln encode rounds sound files.
int16_t float_to_int16(float sample) {
  const double value = double{sample} * 32768.0;
  if (std::isnan(value)) return 0;
  if (value >= 32767.0) return std::numeric_limits<int16_t>::max();
  if (value <= -32768.0) return std::numeric_limits<int16_t>::min();
  // Adding and subtracting 1.5 x 2^52 leaves no bits below the units, so the
  // default rounding mode (to nearest, ties to even) rounds the value.
  constexpr double kRoundingShift = 6755399441055744.0;
  return static_cast<int16_t>((value + kRoundingShift) - kRoundingShift);
}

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
    for (size_t i = 0; i < samples.size(); ++i) rounded_[i] = float_to_int16(samples[i]);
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
