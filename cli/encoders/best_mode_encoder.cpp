#include "cli/encoders/best_mode_encoder.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "cli/encoders/codec_encoder.h"
#include "cli/encoders/seed_pipeline.h"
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
      auto engine = std::make_unique<EngineState>();
      const std::vector<int16_t> decoded = seed_decode_adpcm(*engine, source.adpcm);
      samples.resize(decoded.size());
      for (size_t i = 0; i < decoded.size(); ++i) samples[i] = static_cast<float>(decoded[i]) / 32768.0f;
    }
    const std::vector<float>& input = source.kind == SourceKind::kAdpcm ? samples : source.samples;
    const double level = level_factor(settings_.level, float_peak(input));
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
    if (soundio::input_kind(path) != soundio::InputKind::kSound) return std::nullopt;
    soundio::SoundReadOptions read;
    read.channel = options.channel;
    double peak = 0.0;
    if (settings_.level.normalize) {
      // The peak needs a first pass; only a regular file can be read twice.
      std::error_code error;
      if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
      soundio::SoundStream first(path, read);
      std::vector<float> piece;
      while (first.read(piece)) peak = std::max(peak, float_peak(piece));
    }
    soundio::SoundStream stream(path, read);
    check_rate(path, stream.info().rate);
    std::unique_ptr<CodecEncoder> encoder = make(path, stream.info().rate, level_factor(settings_.level, peak));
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
    if (int64_t{settings_.rate} > kMaxRateRatio * int64_t{source_rate}) {
      throw soundio::FileError(path, "cannot convert " + std::to_string(source_rate) + " Hz to " +
                                         std::to_string(settings_.rate) + " Hz: at most " +
                                         std::to_string(kMaxRateRatio) + " times the source's rate");
    }
  }

  // libvoxkiln-codec's best mode for the settings: best_options_for's
  // options in the library's terms.
  std::unique_ptr<CodecEncoder> make(const std::string& path, int32_t source_rate, double level) const {
    const best::BestOptions best = best_options_for(settings_, source_rate, level);
    voxkiln_encoder_options options;
    voxkiln_encoder_options_init(&options);
    options.mode = VOXKILN_MODE_BEST;
    options.src_rate = source_rate;
    options.dst_rate = settings_.rate;
    options.model = static_cast<int32_t>(best.model);
    options.effort = best.effort;
    options.gain = best.gain;
    options.headroom_db = best.headroom_db;
    options.bandwidth = best.bandwidth;
    options.shape_strength = best.shape_strength;
    options.dc_filter = best.dc_filter ? 1 : 0;
    try {
      return std::make_unique<CodecEncoder>(options);
    } catch (const CodecError& error) {
      throw soundio::FileError(path, std::string("cannot encode: ") + error.what());
    }
  }

  EncodeSettings settings_;
};

}  // namespace

best::BestOptions best_options_for(const EncodeSettings& settings, double src_rate, double level) {
  best::BestOptions options;
  options.src_rate = src_rate;
  options.dst_rate = settings.rate;
  options.effort = settings.best.effort;
  options.model = settings.best.model;
  options.shape_strength = settings.best.shape_strength;
  options.gain = level * static_cast<double>(settings.volume) / kVolumeUnity;
  options.headroom_db = settings.best.headroom_db;
  options.dc_filter = settings.best.dc_filter;
  options.bandwidth = settings.best.bandwidth;
  return options;
}

std::string best_settings_problem(const EncodeSettings& settings) {
  // Any valid source rate will do: none of the checks depends on it.
  return best::validate(best_options_for(settings, kDefaultChipRate, 1.0));
}

std::unique_ptr<Encoder> make_best_mode_encoder(const EncodeSettings& settings) {
  return std::make_unique<BestModeEncoder>(settings);
}

}  // namespace voxkiln::cli
