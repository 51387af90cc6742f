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

struct SF_INFO;  // libsndfile's facts of an open file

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
  // SoundStream::channel_energy's, for the whole file.
  double channel_energy = 0.0;
};

struct SoundReadOptions {
  // 0: the mean of all channels; 1..channels: that channel alone.
  int32_t channel = 0;
  int64_t max_frames = kMaxSoundFrames;
  // A file that ends before the length its container states (a WAVE or
  // AIFF data chunk, FLAC's stream info, an MP3's Xing header) is refused
  // unless this is set; then what it holds is read. Lengths that are only an
  // estimate (an MP3 without a Xing header, Ogg) or a streaming writer's
  // placeholder are never held against a file.
  bool keep_truncated = false;
};

class SoundStream;

// Lets the decoders' own diagnostics reach standard error (a program's -v),
// or keeps them quiet (the default): the MPEG decoder under libsndfile
// prints notes about damaged frames in its own words, out of step with the
// program's messages, and libsndfile offers no setting for them. What is
// wrong with a file reaches the user as the program's message naming it.
void show_decoder_diagnostics(bool show);

// Reads path whole ("-": standard input). A file libsndfile does not
// recognise, a damaged one it cannot decode, a truncated one (unless
// keep_truncated), a declared rate outside kMinSoundRate .. kMaxSoundRate, a
// missing channel, more than max_frames frames, a folder, or a file that
// cannot be opened throws a FileError naming path. A pipe or device is read
// to its end whatever placeholder length its header declares (a streaming
// writer cannot know it), within max_frames, and is refused as truncated
// when it ends before a real size its WAVE or AIFF header states; a stream
// of a container libsndfile reads only from a file it can seek in (FLAC,
// CAF, VOC, XI, MPEG) has its head checked and is then copied to an unnamed
// temporary file ($TMPDIR, else /tmp), at most 4 GiB.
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
  // A decoding error, more than max_frames frames, or an end before the
  // stated length (unless keep_truncated) throws a FileError naming the path.
  bool read(std::vector<float>& mono);

  // The header's facts; frames counts the frames read so far.
  const SoundFileInfo& info() const { return info_; }
  // The largest finite magnitude of any channel's sample read so far.
  float peak() const { return peak_; }
  // The energy of the channels before the down-mix, read so far: each
  // channel's sum of squares (finite samples only), averaged over the
  // channels. A mean down-mix with much less than this lost its sound to
  // channels that cancel.
  double channel_energy() const { return channel_energy_; }
  // The frame count the header declares; -1 when it does not say, or when
  // the file is a pipe or device, whose header may not know.
  int64_t declared_frames() const { return declared_frames_; }

 private:
  // The constructor's last steps: the header's facts checked and kept, and
  // the length it states noted for the check at the end.
  void check_header(const SF_INFO& info);
  void note_stated_frames(const SF_INFO& info, bool mpeg_frame_count);

  struct File;
  std::string path_;
  SoundReadOptions options_;
  std::unique_ptr<File> file_;
  SoundFileInfo info_;
  std::vector<float> piece_;
  float peak_ = 0.0f;
  double channel_energy_ = 0.0;
  int64_t declared_frames_ = -1;
  // The frame count a FLAC stream's info or an MPEG stream's Xing header
  // states, checked at the end; -1 when none is checked. What states it,
  // and by how many frames the end may fall short of it.
  int64_t stated_frames_ = -1;
  const char* stated_by_ = "";
  int64_t shortfall_allowed_ = 0;
  std::string too_long_;
};

}  // namespace voxkiln::soundio
