#include "soundio/sound_reader.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <memory>
#include <mutex>

#include "level/down_mix.h"
#include "soundio/posix_file.h"
#include "soundio/soundio_error.h"


namespace voxkiln::soundio {
namespace {

// Samples read per piece, over all channels.
constexpr int64_t kPieceSamples = 65536;

// libsndfile reports a failed open through a process-wide error slot, so
// opening and fetching its message are done under one lock: the parallel
// jobs would otherwise read each other's messages.
std::mutex& open_lock() {
  static std::mutex lock;
  return lock;
}

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

std::string format_name(int format) {
  SF_FORMAT_INFO info{};
  info.format = format;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.name == nullptr) {
    return "unknown";
  }
  return info.name;
}

std::string duration_text(int64_t frames, int32_t rate) {
  const int64_t seconds = frames / rate;
  if (seconds < 120) return std::to_string(seconds) + " s";
  return std::to_string(seconds / 60) + " min";
}

// Takes fd over: libsndfile closes it with the file, and also when the open
// fails (whatever its close_desc argument says), so it is never closed here.
SndfileHandle open_sound(const std::string& path, FileDescriptor fd, SF_INFO& info) {
  std::lock_guard<std::mutex> guard(open_lock());
  info = SF_INFO{};
  SndfileHandle file(sf_open_fd(fd.release(), SFM_READ, &info, SF_TRUE));
  if (file) return file;
  const int error = sf_error(nullptr);
  const std::string detail = sf_strerror(nullptr);
  if (error == SF_ERR_UNRECOGNISED_FORMAT) {
    throw FileError(path, "unknown format: not a sound file this program can read (" + detail + ")");
  }
  throw FileError(path, "cannot read as a sound file: " + detail);
}

// The largest finite magnitude among samples; not a number and infinities
// fail both comparisons and are left out.
float finite_peak(std::span<const float> samples) {
  float peak = 0.0f;
  for (const float sample : samples) {
    const float magnitude = std::fabs(sample);
    peak = magnitude > peak && magnitude <= std::numeric_limits<float>::max() ? magnitude : peak;
  }
  return peak;
}

}  // namespace

struct SoundStream::File {
  SndfileHandle handle;
};

SoundStream::SoundStream(const std::string& path, const SoundReadOptions& options)
    : path_(path), options_(options), file_(std::make_unique<File>()) {
  FileDescriptor fd = open_for_reading(path);
  struct stat status {};
  if (fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0) {
    throw FileError(path, "is empty (0 bytes)");
  }
  SF_INFO info{};
  file_->handle = open_sound(path, std::move(fd), info);

  if (info.samplerate < kMinSoundRate || info.samplerate > kMaxSoundRate) {
    throw FileError(path, "damaged header: sample rate " + std::to_string(info.samplerate) + " Hz");
  }
  if (info.channels < 1) {
    throw FileError(path, "damaged header: " + std::to_string(info.channels) + " channels");
  }
  if (options.channel < 0 || options.channel > info.channels) {
    throw FileError(path, "has " + std::to_string(info.channels) + " channel" +
                              (info.channels == 1 ? "" : "s") + ", so there is no channel " +
                              std::to_string(options.channel));
  }
  too_long_ = "too long: more than " + std::to_string(options.max_frames) + " frames (" +
              duration_text(options.max_frames, info.samplerate) + " at " + std::to_string(info.samplerate) +
              " Hz)";
  // Streams of unknown length declare the largest count; they are read and
  // counted instead.
  if (info.frames != SF_COUNT_MAX && info.frames > options.max_frames) throw FileError(path, too_long_);
  if (info.frames != SF_COUNT_MAX && info.frames >= 0) declared_frames_ = info.frames;

  info_.container = format_name(info.format & SF_FORMAT_TYPEMASK);
  info_.encoding = format_name(info.format & SF_FORMAT_SUBMASK);
  info_.rate = info.samplerate;
  info_.channels = info.channels;
  const int64_t piece_frames = std::max<int64_t>(1, kPieceSamples / info.channels);
  piece_.resize(static_cast<size_t>(piece_frames * info.channels));
}

SoundStream::~SoundStream() = default;

bool SoundStream::read(std::vector<float>& mono) {
  mono.clear();
  const int64_t channels = info_.channels;
  const int64_t piece_frames = static_cast<int64_t>(piece_.size()) / channels;
  const sf_count_t got = sf_readf_float(file_->handle.get(), piece_.data(), piece_frames);
  if (got <= 0) {
    // A decoding error stops the reads early; what came before it is not
    // passed on as if it were the whole sound.
    if (sf_error(file_->handle.get()) != SF_ERR_NO_ERROR) {
      throw FileError(path_, std::string("cannot read the samples: ") + sf_strerror(file_->handle.get()));
    }
    return false;
  }
  if (info_.frames + got > options_.max_frames) throw FileError(path_, too_long_);
  peak_ = std::max(peak_, finite_peak(std::span<const float>(piece_.data(), static_cast<size_t>(got * channels))));
  mono.resize(static_cast<size_t>(got));
  level::down_mix(piece_.data(), got, channels, options_.channel, mono.data());
  info_.frames += got;
  return true;
}

MonoSound read_sound(const std::string& path, const SoundReadOptions& options) {
  SoundStream stream(path, options);
  MonoSound sound;
  if (stream.declared_frames() > 0) sound.samples.reserve(static_cast<size_t>(stream.declared_frames()));
  std::vector<float> piece;
  while (stream.read(piece)) sound.samples.insert(sound.samples.end(), piece.begin(), piece.end());
  sound.info = stream.info();
  sound.peak = stream.peak();
  return sound;
}

}  // namespace voxkiln::soundio
