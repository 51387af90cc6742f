// One input of the encoder, read whole: a sound file as one channel of float
// samples at its own rate, or a headerless ADPCM file as its bytes at the
// rate the command line gives it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "codec/chip_rates.h"
#include "prepare/preparer.h"
#include "soundio/sound_reader.h"

namespace voxkiln::cli {

enum class SourceKind { kSound, kAdpcm };

struct Source {
  std::string path;
  SourceKind kind = SourceKind::kSound;
  int32_t rate = 0;             // Hz
  std::vector<float> samples;   // kSound: the mono down-mix, libsndfile's float scale (1.0 = full)
  std::vector<uint8_t> adpcm;   // kAdpcm: the file's bytes, two codes each
  int32_t channels = 1;         // of the file, before the down-mix
  double channel_energy = 0.0;  // kSound: soundio::MonoSound's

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

// One source as the encoders read it: mono float samples (libsndfile's
// scale, 1.0 = full) at the source's rate, a piece at a time, prepared
// (trimmed, faded, low-passed, given a tail) when the settings ask. A sound
// file is read from disk as it goes; a source held whole (an ADPCM file
// decoded, a sound file read for the report) is just another such stream.
class SampleStream {
 public:
  virtual ~SampleStream() = default;

  const std::string& path() const { return path_; }
  int32_t rate() const { return rate_; }
  // Threads the encode may use (SourceOptions::threads).
  int32_t threads() const { return options_.threads; }

  // From the first read on, the samples handed on are the source's
  // prepared as settings say (nothing changes for settings that are not
  // active). Called before peak() and the first read.
  void prepare(const prepare::PrepareSettings& settings);

  // Replaces piece with the next samples, telling the progress callback;
  // false, with piece empty, at the end. A source that ends with no sample
  // at all throws soundio::FileError naming it, as does a read that fails
  // and a source the trim leaves nothing of.
  bool read(std::vector<float>& piece);
  // The samples handed on so far.
  int64_t samples_read() const { return read_; }
  // The largest finite magnitude of the whole source as it is handed on
  // (1.0 = full scale), for the level's normalisation; asked before the
  // first read.
  double peak();

  // Listens, from the first read on, for what a conversion to new_rate Hz
  // would lose: a down-mix whose channels cancel, sound that lies mostly
  // above new_rate's half. The warnings, each a line naming the source,
  // once the stream has been read.
  void listen_for(int32_t new_rate);
  std::vector<std::string> warnings() const;

 protected:
  SampleStream(std::string path, int32_t rate, const SourceOptions& options)
      : path_(std::move(path)), rate_(rate), options_(options) {}
  virtual bool next(std::vector<float>& piece) = 0;
  // A first pass over the whole source, each piece handed to hear, without
  // moving the stream.
  virtual void scan(const std::function<void(std::span<const float>)>& hear) = 0;
  // The sample count the source declares; -1 when it does not say.
  virtual int64_t declared() const = 0;
  // The file's channel count and the energy of its channels read so far
  // (soundio::SoundStream::channel_energy).
  virtual int32_t channels() const = 0;
  virtual double channel_energy() const = 0;

 private:
  struct Listener;

  std::string path_;
  int32_t rate_;
  SourceOptions options_;
  int64_t source_read_ = 0;  // of the source, for the progress line
  int64_t read_ = 0;         // handed on
  std::shared_ptr<Listener> listener_;
  prepare::PrepareSettings prepare_;
  std::unique_ptr<prepare::Preparer> preparer_;  // when prepare_ is active
  std::vector<float> raw_;                       // the source's piece, before the preparer
  std::vector<float> prepared_;                  // the preparer's output not yet handed on
  bool ended_ = false;                           // the source's end has reached the preparer
  std::optional<double> peak_;
};

// path as a stream of samples: a sound file read as it goes, unless
// needs_peak (--normalize) and path is no regular file, which can be read
// only once: then it is read whole first, as is an ADPCM file. Throws
// soundio::FileError naming path; a truncated sound file's message names
// --keep-truncated.
std::unique_ptr<SampleStream> open_source(const std::string& path, const SourceOptions& options, bool needs_peak);

// A source read whole, as a stream.
std::unique_ptr<SampleStream> stream_of(std::shared_ptr<const Source> source, const SourceOptions& options);

}  // namespace voxkiln::cli
