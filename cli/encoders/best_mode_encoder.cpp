/*
 * Encodes a sample stream with the codec library's best mode and passes the bytes to a sink as
 * they are decided. A run checks the rate ratio, works out the level, builds a CodecEncoder of its
 * own and feeds it piece by piece. Codec errors become FileErrors that name the stream's path.
 */
#include "cli/encoders/best_mode_encoder.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "cli/encoders/codec_encoder.h"
#include "settings/codec_options.h"
#include "level/level.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

// Encoded output is handed on once this many bytes are decided.
constexpr size_t kSinkBytes = 1 << 16;

class BestModeEncoder final : public Encoder {
 public:
  explicit BestModeEncoder(const EncodeSettings& settings) : Encoder(settings), settings_(settings) {}

 private:
  void run(SampleStream& stream, const ByteSink& sink) const override {
    const std::string& path = stream.path();
    check_rate(path, stream.rate());
    // The peak is asked for before the first read, since the level is fixed when the encoder is
    // built. Without --normalize it is not needed and 0.0 is passed.
    const double peak = settings_.level.normalize ? stream.peak() : 0.0;
    std::unique_ptr<CodecEncoder> encoder = make(path, stream.rate(), level::level_factor(settings_.level, peak));
    std::vector<float> piece;
    std::vector<uint8_t> bytes;
    try {
      while (stream.read(piece)) {
        encoder->write(std::span<const float>(piece), bytes);
        // Tested after a whole piece is encoded, so a delivery can exceed 65536 bytes.
        if (bytes.size() >= kSinkBytes) {
          sink(bytes);
          bytes.clear();
        }
      }
      // Adds the bytes the encoder still held back; the sink call below delivers them with any
      // remainder under the threshold.
      encoder->finish(bytes);
    } catch (const CodecError& error) {
      throw soundio::FileError(path, std::string("cannot encode: ") + error.what());
    }
    sink(bytes);
  }

  void check_rate(const std::string& path, int32_t source_rate) const {
    const std::string problem = settings::rate_ratio_problem(source_rate, settings_.rate);
    if (!problem.empty()) throw soundio::FileError(path, problem);
  }

  // libvoxkiln-codec's best mode for the settings: best_options_for's
  // options in the library's terms.
  std::unique_ptr<CodecEncoder> make(const std::string& path, int32_t source_rate, double level) const {
    voxkiln_encoder_options options;
    // Gives the fields defaults first; the mode and settings then overwrite theirs.
    voxkiln_encoder_options_init(&options);
    options.mode = VOXKILN_MODE_BEST;
    settings::put_best_options(settings::best_options_for(settings_, source_rate, level), options);
    try {
      return std::make_unique<CodecEncoder>(options);
    } catch (const CodecError& error) {
      throw soundio::FileError(path, std::string("cannot encode: ") + error.what());
    }
  }

  EncodeSettings settings_;
};

}  // namespace

std::unique_ptr<Encoder> make_best_mode_encoder(const EncodeSettings& settings) {
  return std::make_unique<BestModeEncoder>(settings);
}

}  // namespace voxkiln::cli
