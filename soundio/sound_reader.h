// Sound files read through libsndfile: any container and encoding it knows
// (WAVE of every width, AIFF, FLAC, Ogg Vorbis, Opus, MP3 where the
// installed library has them), any channel count, brought to one channel of
// float samples at the file's own rate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "soundio/limits.h"

namespace voxkiln::soundio {

struct SoundFileInfo {
  std::string container;  // libsndfile's name of the container, "WAV (Microsoft)"
  std::string encoding;   // and of the sample encoding, "Signed 16 bit PCM"
  int32_t rate = 0;       // Hz
  int32_t channels = 0;
  int64_t frames = 0;     // frames read (a frame holds one sample per channel)
};

struct MonoSound {
  SoundFileInfo info;
  // One sample per frame on libsndfile's float scale: integer encodings map
  // full scale to -1.0 .. 1.0 - 1 / 2^(bits-1), exactly for widths up to 24
  // bits; float encodings come as stored and may pass 1.0.
  std::vector<float> samples;
  // The largest magnitude of any channel's sample before the down-mix; not a
  // number and infinities are left out.
  float peak = 0.0f;
};

struct SoundReadOptions {
  // 0: the mean of all channels; 1..channels: that channel alone.
  int32_t channel = 0;
  int64_t max_frames = kMaxSoundFrames;
};

class SoundStream;

// Reads path whole. A file libsndfile does not recognise, a damaged or
// truncated one it cannot decode, a declared rate outside kMinSoundRate ..
// kMaxSoundRate, a missing channel, more than max_frames frames, a folder,
// or a file that cannot be opened throws a FileError naming path.
MonoSound read_sound(const std::string& path, const SoundReadOptions& options = {});

// The same reading in pieces, for an encoder that streams: a long file then
// needs only a piece's memory. The checks and refusals are read_sound's.
class SoundStream {
 public:
  // Opens path and checks its header. Throws a FileError naming path.
  SoundStream(const std::string& path, const SoundReadOptions& options = {});
  ~SoundStream();
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  // Replaces `mono` with the next piece of down-mixed samples (at most
  // 65536 samples over all channels); false, with `mono` empty, at the end.
  // A decoding error or more than max_frames frames throws a FileError
  // naming the path.
  bool read(std::vector<float>& mono);

  // The header's facts; frames counts the frames read so far.
  const SoundFileInfo& info() const { return info_; }
  // The largest finite magnitude of any channel's sample read so far.
  float peak() const { return peak_; }
  // The frame count the header declares; -1 when it does not say.
  int64_t declared_frames() const { return declared_frames_; }

 private:
  struct File;
  std::string path_;
  SoundReadOptions options_;
  std::unique_ptr<File> file_;
  SoundFileInfo info_;
  std::vector<float> piece_;
  float peak_ = 0.0f;
  int64_t declared_frames_ = -1;
  std::string too_long_;
};

}  // namespace voxkiln::soundio
