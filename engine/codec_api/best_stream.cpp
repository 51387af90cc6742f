// Best mode: engine/best's pipeline (DC filter, level, libsoxr, search).
#include <memory>
#include <vector>

#include "best/best_encoder.h"
#include "best/hq_best.h"
#include "codec_api/encoder_stream.h"
#include "settings/codec_options.h"

namespace voxkiln::codec_api {
namespace {

// Adapts the best encoder to the stream interface, with 16-bit input going through the float
// overload. The returned spans view bytes_, so each holds only until the next encode() or
// finish().
class BestStream final : public EncoderStream {
 public:
  explicit BestStream(const best::BestOptions& options) : encoder_(options, best::hq_converter(options)) {}

  std::span<const uint8_t> encode(std::span<const int16_t> samples) override {
    // Scales to -1.0 up to just under 1.0: -32768 gives -1.0 and 16384 gives 0.5. The piece must
    // fit scaled_, so at most kPieceSamples samples.
    for (size_t i = 0; i < samples.size(); ++i) scaled_[i] = static_cast<float>(samples[i]) / 32768.0f;
    return encode(std::span<const float>(scaled_, samples.size()));
  }

  std::span<const uint8_t> encode(std::span<const float> samples) override {
    bytes_.clear();
    encoder_.push(samples, bytes_);
    return bytes_;
  }

  std::span<const uint8_t> finish() override {
    // Drops the bytes that the last encode() already handed out.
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

std::unique_ptr<EncoderStream> make_best_stream(const voxkiln_encoder_options& options) {
  return std::make_unique<BestStream>(settings::best_options(options));
}

}  // namespace voxkiln::codec_api
