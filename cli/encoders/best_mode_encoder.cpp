#include "cli/encoders/best_mode_encoder.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "cli/encoders/codec_encoder.h"
#include "codec_api/codec_options.h"
#include "settings/seed_pipeline.h"
#include "soundio/file_kind.h"
#include "soundio/sound_reader.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

// Encoded output is handed on once this many bytes are decided.
constexpr size_t kSinkBytes = 1 << 16;

class BestModeEncoder final : public Encoder {
 public:
  explicit BestModeEncoder(const EncodeSettings& settings) : settings_(settings) {}

  std::vector<uint8_t> encode(const Source& source) const override {
    check_rate(source.path, source.rate);
    std::vector<float> samples;
    if (source.kind == SourceKind::kAdpcm) {
      // Decoded as seed mode decodes an ADPCM source, so that both modes
      // take it at the same level.
      const std::vector<int16_t> decoded = settings::seed_decode_adpcm(source.adpcm);
      samples.resize(decoded.size());
      for (size_t i = 0; i < decoded.size(); ++i) samples[i] = static_cast<float>(decoded[i]) / 32768.0f;
    }
    const std::vector<float>& input = source.kind == SourceKind::kAdpcm ? samples : source.samples;
    const double level = level::level_factor(settings_.level, level::float_peak(input));
    std::unique_ptr<CodecEncoder> encoder = make(source.path, source.rate, level);
    std::vector<uint8_t> bytes;
    try {
      encoder->write(std::span<const float>(input), bytes);
      encoder->finish(bytes);
    } catch (const CodecError& error) {
      throw soundio::FileError(source.path, std::string("cannot encode: ") + error.what());
    }
    return bytes;
  }

  std::optional<double> encode_streaming(const std::string& path, const SourceOptions& options,
                                         const ByteSink& sink) const override {
    std::optional<StreamedSound> sound = open_streamed_sound(path, options, settings_.level.normalize);
    if (!sound) return std::nullopt;
    soundio::SoundStream& stream = *sound->stream;
    const double peak = sound->peak;
    check_rate(path, stream.info().rate);
    std::unique_ptr<CodecEncoder> encoder = make(path, stream.info().rate, level::level_factor(settings_.level, peak));
    std::vector<float> piece;
    std::vector<uint8_t> bytes;
    try {
      while (stream.read(piece)) {
        if (options.progress) options.progress(stream.info().frames, stream.declared_frames(), stream.info().rate);
        encoder->write(std::span<const float>(piece), bytes);
        if (bytes.size() >= kSinkBytes) {
          sink(bytes);
          bytes.clear();
        }
      }
      const int64_t frames = stream.info().frames;
      if (frames == 0) throw soundio::FileError(path, "holds no samples; nothing to convert");
      encoder->finish(bytes);
    } catch (const CodecError& error) {
      throw soundio::FileError(path, std::string("cannot encode: ") + error.what());
    }
    sink(bytes);
    return static_cast<double>(stream.info().frames) / stream.info().rate;
  }

 private:
  void check_rate(const std::string& path, int32_t source_rate) const {
    const std::string problem = settings::rate_ratio_problem(source_rate, settings_.rate);
    if (!problem.empty()) throw soundio::FileError(path, problem);
  }

  // libvoxkiln-codec's best mode for the settings: best_options_for's
  // options in the library's terms.
  std::unique_ptr<CodecEncoder> make(const std::string& path, int32_t source_rate, double level) const {
    voxkiln_encoder_options options;
    voxkiln_encoder_options_init(&options);
    options.mode = VOXKILN_MODE_BEST;
    codec_api::put_best_options(settings::best_options_for(settings_, source_rate, level), options);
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
