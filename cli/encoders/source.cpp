#include "cli/encoders/source.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

#include "soundio/adpcm_file.h"
#include "level/level.h"
#include "settings/seed_pipeline.h"
#include "soundio/file_kind.h"
#include "soundio/sound_reader.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {

int64_t Source::sample_count() const {
  return kind == SourceKind::kAdpcm ? 2 * static_cast<int64_t>(adpcm.size())
                                    : static_cast<int64_t>(samples.size());
}

double Source::seconds() const { return rate > 0 ? static_cast<double>(sample_count()) / rate : 0.0; }

namespace {

// Samples handed on per read of a source held whole.
constexpr size_t kPieceSamples = size_t{1} << 16;

// Runs a read of a sound file; a file that ends before its stated length is
// refused with the option that reads it all the same.
template <typename Read>
auto naming_keep_truncated(Read&& read) {
  try {
    return read();
  } catch (const soundio::Truncated& error) {
    throw soundio::Truncated(error.file(), error.reason() + "; --keep-truncated converts what it holds");
  }
}

soundio::SoundReadOptions read_options(const SourceOptions& options) {
  soundio::SoundReadOptions read;
  read.channel = options.channel;
  read.keep_truncated = options.keep_truncated;
  return read;
}

// A sound file read from disk as the encoder asks for it.
class FileStream final : public SampleStream {
 public:
  FileStream(std::unique_ptr<soundio::SoundStream> stream, const std::string& path, const SourceOptions& options)
      : SampleStream(path, stream->info().rate, options), options_(options), stream_(std::move(stream)) {}

  // A first pass over the file, which is a regular file (open_source).
  double peak() override {
    if (!peak_) {
      soundio::SoundStream first(path(), read_options(options_));
      std::vector<float> piece;
      double peak = 0.0;
      while (naming_keep_truncated([&] { return first.read(piece); })) peak = std::max(peak, level::float_peak(piece));
      peak_ = peak;
    }
    return *peak_;
  }

 private:
  bool next(std::vector<float>& piece) override {
    return naming_keep_truncated([&] { return stream_->read(piece); });
  }
  int64_t declared() const override { return stream_->declared_frames(); }

  SourceOptions options_;
  std::unique_ptr<soundio::SoundStream> stream_;
  std::optional<double> peak_;
};

// A source held whole, handed on a piece at a time: a sound file's samples
// as they are, an ADPCM file decoded as the compatible program decodes an
// ADPCM source (so that both modes take it at the same level).
class HeldStream final : public SampleStream {
 public:
  HeldStream(std::shared_ptr<const Source> source, const SourceOptions& options)
      : SampleStream(source->path, source->rate, options), source_(std::move(source)) {
    if (source_->kind == SourceKind::kAdpcm) {
      const std::vector<int16_t> decoded = settings::seed_decode_adpcm(source_->adpcm);
      decoded_.resize(decoded.size());
      for (size_t i = 0; i < decoded.size(); ++i) decoded_[i] = static_cast<float>(decoded[i] / level::kFullScale16);
      samples_ = decoded_;
    } else {
      samples_ = source_->samples;
    }
  }

  double peak() override { return level::float_peak(samples_); }

 private:
  bool next(std::vector<float>& piece) override {
    const std::span<const float> rest = samples_.subspan(at_);
    piece.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(std::min(rest.size(), kPieceSamples)));
    at_ += piece.size();
    return !piece.empty();
  }
  int64_t declared() const override { return static_cast<int64_t>(samples_.size()); }

  std::shared_ptr<const Source> source_;
  std::vector<float> decoded_;
  std::span<const float> samples_;
  size_t at_ = 0;
};

}  // namespace

Source load_source(const std::string& path, const SourceOptions& options) {
  Source source;
  source.path = path;
  if (soundio::input_kind(path) == soundio::InputKind::kAdpcm) {
    if (options.channel > 1) {
      throw soundio::FileError(path, "is one channel of ADPCM, so there is no channel " +
                                         std::to_string(options.channel));
    }
    source.kind = SourceKind::kAdpcm;
    source.rate = options.adpcm_rate;
    source.adpcm = soundio::read_adpcm(path);
  } else {
    soundio::MonoSound sound = naming_keep_truncated([&] { return soundio::read_sound(path, read_options(options)); });
    source.kind = SourceKind::kSound;
    source.rate = sound.info.rate;
    source.samples = std::move(sound.samples);
  }
  if (source.sample_count() == 0) throw soundio::FileError(path, "holds no samples; nothing to convert");
  return source;
}

bool SampleStream::read(std::vector<float>& piece) {
  const bool more = next(piece);
  read_ += static_cast<int64_t>(piece.size());
  if (!more && read_ == 0) throw soundio::FileError(path_, "holds no samples; nothing to convert");
  if (options_.progress) options_.progress(read_, declared(), rate_);
  return more;
}

std::unique_ptr<SampleStream> open_source(const std::string& path, const SourceOptions& options, bool needs_peak) {
  std::error_code error;
  const bool streams = soundio::input_kind(path) == soundio::InputKind::kSound &&
                       (!needs_peak || std::filesystem::is_regular_file(path, error));
  if (!streams) return stream_of(std::make_shared<const Source>(load_source(path, options)), options);
  auto stream = naming_keep_truncated([&] { return std::make_unique<soundio::SoundStream>(path, read_options(options)); });
  return std::make_unique<FileStream>(std::move(stream), path, options);
}

std::unique_ptr<SampleStream> stream_of(std::shared_ptr<const Source> source, const SourceOptions& options) {
  return std::make_unique<HeldStream>(std::move(source), options);
}

}  // namespace voxkiln::cli
