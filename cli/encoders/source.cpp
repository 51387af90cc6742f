#include "cli/encoders/source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <optional>
#include <span>
#include <system_error>

#include "soundio/adpcm_file.h"
#include "level/level.h"
#include "settings/seed_pipeline.h"
#include "soundio/file_kind.h"
#include "soundio/sound_reader.h"
#include "soundio/soundio_error.h"
#include "soundio/utf8_path.h"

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

 private:
  // A first pass over the file, which is a regular file (open_source).
  void scan(const std::function<void(std::span<const float>)>& hear) override {
    soundio::SoundStream first(path(), read_options(options_));
    std::vector<float> piece;
    while (naming_keep_truncated([&] { return first.read(piece); })) hear(piece);
  }
  bool next(std::vector<float>& piece) override {
    return naming_keep_truncated([&] { return stream_->read(piece); });
  }
  int64_t declared() const override { return stream_->declared_frames(); }
  int32_t channels() const override { return stream_->info().channels; }
  double channel_energy() const override { return stream_->channel_energy(); }

  SourceOptions options_;
  std::unique_ptr<soundio::SoundStream> stream_;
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

 private:
  void scan(const std::function<void(std::span<const float>)>& hear) override { hear(samples_); }
  bool next(std::vector<float>& piece) override {
    const std::span<const float> rest = samples_.subspan(at_);
    piece.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(std::min(rest.size(), kPieceSamples)));
    at_ += piece.size();
    return !piece.empty();
  }
  int64_t declared() const override { return static_cast<int64_t>(samples_.size()); }
  int32_t channels() const override { return source_->channels; }
  double channel_energy() const override { return source_->channel_energy; }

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
    source.channels = sound.info.channels;
    source.channel_energy = sound.channel_energy;
  }
  if (source.sample_count() == 0) throw soundio::FileError(path, "holds no samples; nothing to convert");
  return source;
}

// What a stream's samples hold of what a conversion to a new rate keeps:
// their energy, and the energy of what lies above the new rate's half
// (through a fourth-order Butterworth high-pass there, two biquads).
struct SampleStream::Listener {
  struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double step(double x) {
      const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = x, y2 = y1, y1 = y;
      return y;
    }
  };

  Listener(int32_t new_rate, int32_t rate) : cutoff(new_rate / 2.0) {
    // Above 0.45 of the source's rate the source holds next to nothing the
    // conversion could lose.
    measures_high = cutoff < 0.45 * rate;
    const double w = 2.0 * std::numbers::pi * cutoff / rate;
    for (const double q : {0.54119610, 1.30656296}) {
      const double alpha = std::sin(w) / (2.0 * q);
      const double a0 = 1.0 + alpha;
      const double c = std::cos(w);
      stages.push_back({(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0});
    }
  }

  // The source's samples, for the down-mix's energy.
  void hear_source(std::span<const float> piece) {
    for (const float sample : piece) {
      if (std::isfinite(sample)) energy += static_cast<double>(sample) * sample;
    }
  }
  // The samples handed on (the source's, prepared), for what the
  // conversion loses of them.
  void hear_handed(std::span<const float> piece) {
    for (const float sample : piece) {
      if (!std::isfinite(sample)) continue;
      double x = sample;
      handed_energy += x * x;
      if (!measures_high) continue;
      for (Biquad& stage : stages) x = stage.step(x);
      high_energy += x * x;
    }
  }

  double cutoff;
  bool measures_high = false;
  std::vector<Biquad> stages;
  double energy = 0.0;
  double handed_energy = 0.0;
  double high_energy = 0.0;
};

// Below this mean square (-80 dBFS) a source is taken to be silence, which
// loses nothing.
constexpr double kSilentEnergy = 1e-8;
// A down-mix this far below its channels (12 dB; two channels with nothing
// in common mix 3 dB below) has lost its sound to channels that cancel.
constexpr double kCancelledMix = 0.063;

void SampleStream::listen_for(int32_t new_rate) { listener_ = std::make_shared<Listener>(new_rate, rate_); }

std::vector<std::string> SampleStream::warnings() const {
  std::vector<std::string> lines;
  if (!listener_ || source_read_ == 0) return lines;
  const auto line = [&](const std::string& text) { lines.push_back(std::string("warning: ") + text); };
  const double samples = static_cast<double>(source_read_);
  const double mix = listener_->energy / samples;
  const double channels_energy = channel_energy() / samples;
  if (options_.channel == 0 && channels() > 1 && channels_energy > kSilentEnergy && mix < kCancelledMix * channels_energy) {
    char text[160];
    std::snprintf(text, sizeof text, "its %d channels cancel in the mix, %.0f dB below them; --channel 1 takes the first alone",
                  channels(), mix > 0 ? -10.0 * std::log10(mix / channels_energy) : 99.0);
    line(text);
  }
  if (listener_->measures_high && mix > kSilentEnergy && listener_->high_energy > 0.5 * listener_->handed_energy) {
    char text[200];
    std::snprintf(text, sizeof text, "%.0f %% of its energy lies above %.0f Hz, half the new rate, and is lost in the conversion",
                  100.0 * listener_->high_energy / listener_->handed_energy, listener_->cutoff);
    line(text);
  }
  return lines;
}

void SampleStream::prepare(const prepare::PrepareSettings& settings) {
  prepare_ = settings;
  preparer_ = settings.active() ? std::make_unique<prepare::Preparer>(settings, rate_) : nullptr;
}

double SampleStream::peak() {
  if (!peak_) {
    double peak = 0.0;
    if (prepare_.active()) {
      prepare::Preparer first(prepare_, rate_);
      std::vector<float> prepared;
      scan([&](std::span<const float> piece) {
        prepared.clear();
        first.push(piece, prepared);
        peak = std::max(peak, level::float_peak(prepared));
      });
      prepared.clear();
      first.finish(prepared);
      peak = std::max(peak, level::float_peak(prepared));
    } else {
      scan([&](std::span<const float> piece) { peak = std::max(peak, level::float_peak(piece)); });
    }
    peak_ = peak;
  }
  return *peak_;
}

bool SampleStream::read(std::vector<float>& piece) {
  // The source's next piece, counted and told.
  const auto next_of_source = [this](std::vector<float>& into) {
    const bool more = next(into);
    if (listener_) listener_->hear_source(into);
    source_read_ += static_cast<int64_t>(into.size());
    if (!more && source_read_ == 0) throw soundio::FileError(path_, "holds no samples; nothing to convert");
    if (options_.progress) options_.progress(source_read_, declared(), rate_);
    return more;
  };
  bool more = false;
  if (!preparer_) {
    more = next_of_source(piece);
  } else {
    // The preparer holds back some samples (a trimmed start, a fade-out's
    // look-back) and hands on pieces of any size; they are handed on here
    // in pieces of a source held whole, so that a reader gathering blocks
    // of a multiple of them fills each exactly.
    while (prepared_.size() < kPieceSamples && !ended_) {
      const bool source_more = next_of_source(raw_);
      preparer_->push(raw_, prepared_);
      if (!source_more) {
        preparer_->finish(prepared_);
        ended_ = true;
        if (preparer_->all_trimmed()) {
          char text[120];
          std::snprintf(text, sizeof text, "is below %g dBFS throughout: the trim leaves nothing to convert",
                        prepare_.trim_db);
          throw soundio::FileError(path_, text);
        }
      }
    }
    const auto end = prepared_.begin() + static_cast<std::ptrdiff_t>(std::min(prepared_.size(), kPieceSamples));
    piece.assign(prepared_.begin(), end);
    prepared_.erase(prepared_.begin(), end);
    more = !piece.empty();
  }
  if (listener_) listener_->hear_handed(piece);
  read_ += static_cast<int64_t>(piece.size());
  return more;
}

std::unique_ptr<SampleStream> open_source(const std::string& path, const SourceOptions& options, bool needs_peak) {
  std::error_code error;
  const bool streams = soundio::input_kind(path) == soundio::InputKind::kSound &&
                       (!needs_peak || std::filesystem::is_regular_file(soundio::utf8_path(path), error));
  if (!streams) return stream_of(std::make_shared<const Source>(load_source(path, options)), options);
  auto stream = naming_keep_truncated([&] { return std::make_unique<soundio::SoundStream>(path, read_options(options)); });
  return std::make_unique<FileStream>(std::move(stream), path, options);
}

std::unique_ptr<SampleStream> stream_of(std::shared_ptr<const Source> source, const SourceOptions& options) {
  return std::make_unique<HeldStream>(std::move(source), options);
}

}  // namespace voxkiln::cli
