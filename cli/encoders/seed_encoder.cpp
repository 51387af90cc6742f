#include "cli/encoders/seed_encoder.h"

#include <algorithm>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "cli/encoders/codec_encoder.h"
#include "settings/seed_pipeline.h"
#include "soundio/file_kind.h"
#include "soundio/sound_reader.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

constexpr int64_t kMaxByteCount = std::numeric_limits<int32_t>::max();
// Output room beyond the estimate, and the point within it past which the
// encode is taken to have run away: the compatible program's figures.
constexpr int64_t kOutputSlack = 2048;
constexpr int64_t kGuardSlack = 1024;
// Samples per write of a streamed source: enough for the engine's threaded
// pipeline to start its threads once per block at little cost.
constexpr size_t kBlockSamples = size_t{1} << 21;

// libvoxkiln-codec's seed mode at these rates and volume.
voxkiln_encoder_options seed_options(int32_t src_rate, int32_t dst_rate, float volume) {
  voxkiln_encoder_options options;
  voxkiln_encoder_options_init(&options);
  options.mode = VOXKILN_MODE_SEED;
  options.src_rate = src_rate;
  options.dst_rate = dst_rate;
  options.gain = volume;  // exact: the library stores it as this float again
  return options;
}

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

  CodecEncoder encoder(seed_options(src_rate, dst_rate, volume));
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(estimate + kOutputSlack));
  encoder.write(samples, out);
  const int64_t n = static_cast<int64_t>(out.size());
  if (4 * n >= estimate + kGuardSlack) return std::nullopt;
  encoder.finish(out);
  if (static_cast<int64_t>(out.size()) > kMaxByteCount) return std::nullopt;
  return out;
}

// The outcome of seed_convert's checks for a stream of `samples` samples
// that gave `bytes` bytes before its finish: whether the compatible program
// would have refused it.
bool beyond_guards(int64_t samples, int64_t bytes, int32_t src_rate, int32_t dst_rate) {
  const int64_t data_size = 2 * samples;
  if (data_size > kMaxByteCount) return true;
  const int64_t estimate = data_size * dst_rate / src_rate;
  return estimate > kMaxByteCount - kOutputSlack || 4 * bytes >= estimate + kGuardSlack;
}

class SeedEncoder final : public Encoder {
 public:
  explicit SeedEncoder(const EncodeSettings& settings) : settings_(settings) {}

  std::vector<uint8_t> encode(const Source& source) const override {
    check_ratio(source.path, source.rate);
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

  // A sound file read, rounded and encoded a block at a time, each block one
  // write of the library on the settings' threads, the next block read
  // meanwhile; the bytes are encode's (the engine's bytes do not depend on
  // how the samples are divided), in the memory of a few blocks.
  std::optional<double> encode_streaming(const std::string& path, const SourceOptions& options,
                                         const ByteSink& sink) const override {
    std::optional<StreamedSound> sound = open_streamed_sound(path, options, settings_.level.normalize);
    if (!sound) return std::nullopt;
    soundio::SoundStream& stream = *sound->stream;
    const double peak = sound->peak;
    const int32_t src_rate = stream.info().rate;
    check_ratio(path, src_rate);
    const double factor = level::level_factor(settings_.level, peak);
    try {
      CodecEncoder encoder(seed_options(src_rate, settings_.rate, settings::seed_volume_factor(settings_.volume)));
      encoder.set_threads(options.threads);
      std::vector<uint8_t> bytes;
      int64_t samples = 0;
      int64_t written = 0;
      const auto too_large = [&] { return soundio::FileError(path, "cannot convert: the output would be too large"); };
      // The next block, read and rounded on a thread of its own while the
      // engine encodes this one; empty at the end. One read at a time.
      std::vector<float> piece;
      const auto read_block = [&] {
        std::vector<int16_t> block;
        block.reserve(kBlockSamples);
        while (block.size() < kBlockSamples && stream.read(piece)) {
          samples += static_cast<int64_t>(piece.size());
          if (options.progress) options.progress(samples, stream.declared_frames(), src_rate);
          if (2 * samples > kMaxByteCount) throw too_large();
          const std::vector<int16_t> rounded = level::float_to_16_bits(piece, factor);
          block.insert(block.end(), rounded.begin(), rounded.end());
        }
        return block;
      };
      std::future<std::vector<int16_t>> next = std::async(std::launch::async, read_block);
      for (;;) {
        const std::vector<int16_t> block = next.get();
        if (block.empty()) break;
        next = std::async(std::launch::async, read_block);
        encoder.write(std::span<const int16_t>(block), bytes);
        written += static_cast<int64_t>(bytes.size());
        sink(bytes);
        bytes.clear();
      }
      if (samples == 0) throw soundio::FileError(path, "holds no samples; nothing to convert");
      if (beyond_guards(samples, written, src_rate, settings_.rate)) throw too_large();
      encoder.finish(bytes);
      if (written + static_cast<int64_t>(bytes.size()) > kMaxByteCount) throw too_large();
      sink(bytes);
      return static_cast<double>(samples) / src_rate;
    } catch (const CodecError& error) {
      throw soundio::FileError(path, std::string("cannot convert: ") + error.what());
    }
  }

 private:
  void check_ratio(const std::string& path, int32_t src_rate) const {
    const std::string problem = settings::rate_ratio_problem(src_rate, settings_.rate);
    if (!problem.empty()) throw soundio::FileError(path, problem);
  }

  EncodeSettings settings_;
};

}  // namespace

std::unique_ptr<Encoder> make_seed_encoder(const EncodeSettings& settings) {
  return std::make_unique<SeedEncoder>(settings);
}

}  // namespace voxkiln::cli
