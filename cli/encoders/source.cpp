#include "cli/encoders/source.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "soundio/adpcm_file.h"
#include "soundio/file_kind.h"
#include "level/level.h"
#include "soundio/sound_reader.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {

int64_t Source::sample_count() const {
  return kind == SourceKind::kAdpcm ? 2 * static_cast<int64_t>(adpcm.size())
                                    : static_cast<int64_t>(samples.size());
}

double Source::seconds() const { return rate > 0 ? static_cast<double>(sample_count()) / rate : 0.0; }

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
    soundio::SoundReadOptions read;
    read.channel = options.channel;
    read.keep_truncated = options.keep_truncated;
    soundio::MonoSound sound = soundio::read_sound(path, read);
    source.kind = SourceKind::kSound;
    source.rate = sound.info.rate;
    source.samples = std::move(sound.samples);
  }
  if (source.sample_count() == 0) throw soundio::FileError(path, "holds no samples; nothing to convert");
  return source;
}

std::optional<StreamedSound> open_streamed_sound(const std::string& path, const SourceOptions& options,
                                                 bool needs_peak) {
  if (soundio::input_kind(path) != soundio::InputKind::kSound) return std::nullopt;
  soundio::SoundReadOptions read;
  read.channel = options.channel;
  read.keep_truncated = options.keep_truncated;
  StreamedSound sound;
  if (needs_peak) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    soundio::SoundStream first(path, read);
    std::vector<float> piece;
    while (first.read(piece)) sound.peak = std::max(sound.peak, level::float_peak(piece));
  }
  sound.stream = std::make_unique<soundio::SoundStream>(path, read);
  return sound;
}

}  // namespace voxkiln::cli
