#include "cli/encoders/seed_encoder.h"

#include <algorithm>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "cli/encoders/codec_encoder.h"
#include "level/level.h"
#include "settings/seed_pipeline.h"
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

// Whether the compatible program would have refused a source of `samples`
// samples that gave `bytes` bytes before its finish: when the output
// estimate (2 x samples x dst_rate / src_rate) is no count its output room
// can be sized for, or when the counts run past its guards.
bool beyond_guards(int64_t samples, int64_t bytes, int32_t src_rate, int32_t dst_rate) {
  const int64_t data_size = 2 * samples;
  if (data_size > kMaxByteCount) return true;
  const int64_t estimate = data_size * dst_rate / src_rate;
  return estimate > kMaxByteCount - kOutputSlack || 4 * bytes >= estimate + kGuardSlack;
}

// The samples through libvoxkiln-codec's seed mode: the engine's pipeline
// started as the compatible program starts it (engine_start_stream), so the
// same samples give the same bytes. Each block of samples, rounded to 16
// bits, is one write of the library on the stream's threads, the next block
// read meanwhile; the bytes do not depend on how the samples are divided,
// and a long source needs the memory of a few blocks.
class SeedEncoder final : public Encoder {
 public:
  explicit SeedEncoder(const EncodeSettings& settings) : Encoder(settings), settings_(settings) {}

 private:
  void run(SampleStream& stream, const ByteSink& sink) const override {
    const std::string& path = stream.path();
    const int32_t src_rate = stream.rate();
    check_ratio(path, src_rate);
    const double factor = level::level_factor(settings_.level, settings_.level.normalize ? stream.peak() : 0.0);
    try {
      CodecEncoder encoder(seed_options(src_rate, settings_.rate, settings::seed_volume_factor(settings_.volume)));
      encoder.set_threads(stream.threads());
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
      if (beyond_guards(samples, written, src_rate, settings_.rate)) throw too_large();
      encoder.finish(bytes);
      if (written + static_cast<int64_t>(bytes.size()) > kMaxByteCount) throw too_large();
      sink(bytes);
    } catch (const CodecError& error) {
      throw soundio::FileError(path, std::string("cannot convert: ") + error.what());
    }
  }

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
