// Sound files read through libsndfile: any container and encoding it knows
// (WAVE of every width, AIFF, FLAC, Ogg Vorbis, Opus, MP3 where the
// installed library has them), any channel count, brought to one channel of
// float samples at the file's own rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "soundio/limits.h"

namespace soundio {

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

// Reads path whole. A file libsndfile does not recognise, a damaged or
// truncated one it cannot decode, a declared rate outside kMinSoundRate ..
// kMaxSoundRate, a missing channel, more than max_frames frames, a folder,
// or a file that cannot be opened throws a FileError naming path.
MonoSound read_sound(const std::string& path, const SoundReadOptions& options = {});

}  // namespace soundio
