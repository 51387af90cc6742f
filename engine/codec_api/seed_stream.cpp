// Seed mode: the engine's pipeline on an engine record of the encoder's own,
// started as the compatible program starts a conversion, so that the bytes
// are the compatible program's for the same 16-bit samples.
#include <memory>

#include "codec_api/encoder_stream.h"
#include "level/level.h"
#include "pipeline/pipeline.h"

namespace voxkiln::codec_api {
namespace {

// The most bytes a piece of `samples` samples can give at the rate ratio
// dst_rate / src_rate: every output passes through the converter's area (at
// most kResampleOutSlots pending from earlier calls), each input sample's
// push appends at most 2 x ratio + 3 outputs (the converter's own bound for a
// run, with a margin for rounding), two outputs make a byte and a last odd
// one is completed at the finish.
size_t piece_bytes(size_t samples, int32_t src_rate, int32_t dst_rate) {
  const auto per_sample = static_cast<size_t>(std::ceil(2.0 * dst_rate / src_rate + 1.0)) + 3;
  return (kResampleOutSlots + samples * per_sample) / 2 + 2;
}

// With threads, pieces long enough for the engine's threaded pipeline
// (EngineState::threaded_min_samples) and few enough that starting its
// threads for each costs nothing to speak of; shorter when the output room
// they would need passes kLongPieceRoom (a high conversion ratio).
constexpr size_t kLongPieceSamples = size_t{1} << 20;
constexpr size_t kLongPieceRoom = size_t{4} << 20;

class SeedStream final : public EncoderStream {
 public:
  explicit SeedStream(const voxkiln_encoder_options& options)
      : engine_(std::make_unique<EngineState>()), src_rate_(options.src_rate), dst_rate_(options.dst_rate) {
    engine_start_stream(*engine_, options.src_rate, options.dst_rate, static_cast<float>(options.gain));
    engine_->pipeline_threads = 1;
    make_room(kPieceSamples);
  }

  size_t piece_samples() const override { return piece_; }

  void set_threads(int32_t threads) override {
    engine_->pipeline_threads = threads;
    if (threads == 1 || piece_ > kPieceSamples) return;
    size_t piece = kLongPieceSamples;
    while (piece > kPieceSamples && piece_bytes(piece, src_rate_, dst_rate_) > kLongPieceRoom) piece /= 2;
    make_room(piece);
  }

  std::span<const uint8_t> encode(std::span<const int16_t> samples) override {
    const int32_t n = engine_cvpcm(*engine_, samples.data(), out_.get(), static_cast<int32_t>(samples.size()));
    return {out_.get(), static_cast<size_t>(n)};
  }

  std::span<const uint8_t> encode(std::span<const float> samples) override {
    for (size_t i = 0; i < samples.size(); ++i) rounded_[i] = level::float_to_16_bits(samples[i]);
    return encode(std::span<const int16_t>(rounded_.get(), samples.size()));
  }

  std::span<const uint8_t> finish() override {
    const int32_t n = engine_cvpcm_fin(*engine_, out_.get());
    return {out_.get(), static_cast<size_t>(n)};
  }

 private:
  // Room for pieces of `piece` samples: the bytes they can give and their
  // float samples rounded.
  void make_room(size_t piece) {
    auto out = std::make_unique<uint8_t[]>(piece_bytes(piece, src_rate_, dst_rate_));
    auto rounded = std::make_unique<int16_t[]>(piece);
    out_ = std::move(out);
    rounded_ = std::move(rounded);
    piece_ = piece;
  }

  std::unique_ptr<EngineState> engine_;  // large: on the heap
  int32_t src_rate_;
  int32_t dst_rate_;
  size_t piece_ = 0;
  std::unique_ptr<uint8_t[]> out_;
  std::unique_ptr<int16_t[]> rounded_;
};

}  // namespace

std::unique_ptr<EncoderStream> make_seed_stream(const voxkiln_encoder_options& options) {
  return std::make_unique<SeedStream>(options);
}

}  // namespace voxkiln::codec_api
