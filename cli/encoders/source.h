// One input of the encoder, read whole: a sound file as one channel of float
// samples at its own rate, or a headerless ADPCM file as its bytes at the
// rate the command line gives it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/chip_rates.h"
#include "soundio/sound_reader.h"

namespace voxkiln::cli {

enum class SourceKind { kSound, kAdpcm };

struct Source {
  std::string path;
  SourceKind kind = SourceKind::kSound;
  int32_t rate = 0;             // Hz
  std::vector<float> samples;   // kSound: the mono down-mix, libsndfile's float scale (1.0 = full)
  std::vector<uint8_t> adpcm;   // kAdpcm: the file's bytes, two codes each

  // The source's length in samples and seconds.
  int64_t sample_count() const;
  double seconds() const;
};

// Told, as a streamed source is read, the frames read so far, the frames
// its header declares (-1 when it does not say) and its rate; for a
// progress line. May be called from any thread of the encode.
using ReadProgress = std::function<void(int64_t frames_read, int64_t frames_declared, int32_t rate)>;

// How one source is read, and run through an encoder that streams it.
struct SourceOptions {
  int32_t channel = 0;                       // 0: mean of all channels; else that channel (from 1)
  int32_t adpcm_rate = kDefaultChipRate;     // the rate an ADPCM file is taken to have
  bool keep_truncated = false;               // read what a truncated sound file holds
  ReadProgress progress;                     // may be empty
  // Threads the encode may use besides the files running beside it (all of
  // -j for a single file, one in a batch of at least as many files as
  // jobs): seed mode gives them to the engine's threaded pipeline; best mode
  // works on one thread.
  int32_t threads = 1;
};

// Reads path, by its name's kind. Throws soundio::FileError naming path for
// a file that cannot be read or holds no samples.
Source load_source(const std::string& path, const SourceOptions& options);

// A sound file opened to be streamed through an encoder, with its peak when
// the level needs it (--normalize): a first pass over the file finds it.
struct StreamedSound {
  std::unique_ptr<soundio::SoundStream> stream;
  double peak = 0.0;  // 0 unless asked for
};

// Opens path for streaming; nullopt when it is no sound file (an ADPCM file
// is read whole), or when the peak is asked for and path is no regular file
// (only such a file can be read twice). Throws soundio::FileError as
// SoundStream does.
std::optional<StreamedSound> open_streamed_sound(const std::string& path, const SourceOptions& options,
                                                 bool needs_peak);

}  // namespace voxkiln::cli
