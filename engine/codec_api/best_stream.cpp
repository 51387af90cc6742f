// Best mode: engine/best's pipeline (DC filter, level, libsoxr, search).
#include <memory>
#include <vector>

#include "best/best_encoder.h"
#include "codec_api/encoder_stream.h"

namespace voxkiln::codec_api {
namespace {

class BestStream final : public EncoderStream {
 public:
  explicit BestStream(const best::BestOptions& options) : encoder_(options) {}

  std::span<const uint8_t> encode(std::span<const int16_t> samples) override {
    for (size_t i = 0; i < samples.size(); ++i) scaled_[i] = static_cast<float>(samples[i]) / 32768.0f;
    return encode(std::span<const float>(scaled_, samples.size()));
  }

  std::span<const uint8_t> encode(std::span<const float> samples) override {
    bytes_.clear();
    encoder_.push(samples, bytes_);
    return bytes_;
  }

  std::span<const uint8_t> finish() override {
    bytes_.clear();
    encoder_.finish(bytes_);
    return bytes_;
  }

 private:
  best::BestEncoder encoder_;
  std::vector<uint8_t> bytes_;
  float scaled_[kPieceSamples] = {};
};

}  // namespace

best::BestOptions best_options(const voxkiln_encoder_options& options) {
  best::BestOptions best;
  best.src_rate = options.src_rate;
  best.dst_rate = options.dst_rate;
  best.effort = options.effort;
  best.model = static_cast<models::DecoderModel>(options.model);
  best.shape_strength = options.shape_strength;
  best.gain = options.gain;
  best.headroom_db = options.headroom_db;
  best.dc_filter = options.dc_filter != 0;
  best.use_clamp = options.use_clamp != 0;
  best.bandwidth = options.bandwidth;
  return best;
}

std::unique_ptr<EncoderStream> make_best_stream(const voxkiln_encoder_options& options) {
  return std::make_unique<BestStream>(best_options(options));
}

}  // namespace voxkiln::codec_api
