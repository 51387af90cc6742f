#include "soundio/sound_reader.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <span>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "level/down_mix.h"
#include "soundio/mpeg_notes.h"
#include "soundio/posix_file.h"
#include "soundio/soundio_error.h"
#include "soundio/system.h"


namespace voxkiln::soundio {
namespace {

// Samples read per piece, over all channels.
constexpr int64_t kPieceSamples = 65536;

std::atomic<bool> show_diagnostics{false};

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
  // libsndfile's "not a regular file (possibly a pipe?)": its MPEG decoder's
  // word for a stream in which it found no frame it could decode. The file
  // was opened here, so it exists.
  constexpr int kNoDecodableFrame = 7;
  if (error == kNoDecodableFrame) {
    throw FileError(path, "cannot read as a sound file: damaged or cut short, no frame of it could be decoded");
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

// The sum of the squares of samples' finite values.
double finite_energy(std::span<const float> samples) {
  double energy = 0.0;
  for (const float sample : samples) {
    if (std::isfinite(sample)) energy += double{sample} * double{sample};
  }
  return energy;
}

// Where a WAVE or AIFF file's sample data starts and how many bytes its
// chunk header states.
struct StatedData {
  uint64_t offset = 0;
  uint64_t bytes = 0;
};

uint32_t load_le32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

uint32_t load_be32(const uint8_t* at) {
  return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | uint32_t{at[3]};
}

// Reads `size` bytes at `offset` into `into`; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, uint8_t* into, size_t size)>;

// The data chunk of a RIFF WAVE file ("data") or an AIFF/AIFF-C file
// ("SSND", whose first 8 bytes are its offset and block size), found by
// walking the chunk headers within the first `bytes`; none for another
// layout (RF64 and Wave64 state their sizes elsewhere) or a walk that goes
// astray.
std::optional<StatedData> stated_data(const ReadAt& read, uint64_t bytes) {
  uint8_t header[12];
  if (!read(0, header, sizeof header)) return std::nullopt;
  const bool wave = std::equal(header, header + 4, "RIFF") && std::equal(header + 8, header + 12, "WAVE");
  const bool aiff = std::equal(header, header + 4, "FORM") &&
                    (std::equal(header + 8, header + 12, "AIFF") || std::equal(header + 8, header + 12, "AIFC"));
  if (!wave && !aiff) return std::nullopt;
  constexpr int kMostChunks = 4096;
  uint64_t at = 12;
  for (int chunk = 0; chunk < kMostChunks && at + 8 <= bytes; ++chunk) {
    uint8_t id[8];
    if (!read(at, id, sizeof id)) return std::nullopt;
    const uint64_t size = wave ? load_le32(id + 4) : load_be32(id + 4);
    if (wave && std::equal(id, id + 4, "data")) return StatedData{at + 8, size};
    if (aiff && std::equal(id, id + 4, "SSND")) {
      uint8_t offset[4];
      if (size < 8 || !read(at + 8, offset, sizeof offset)) return std::nullopt;
      const uint64_t skip = load_be32(offset);
      if (skip > size - 8) return std::nullopt;
      return StatedData{at + 16 + skip, size - 8 - skip};
    }
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

// Sizes a writer that cannot seek back puts in the header: 0, or close to
// the largest 31- or 32-bit count (0x7FFFF000, 0x7F000000, 0xFFFFFFFF).
bool is_placeholder(uint64_t bytes) { return bytes == 0 || bytes >= 0x7F000000u; }

// The first bytes of a file, enough for any header a writer of streams
// leaves placeholders in.
constexpr size_t kHeadBytes = 4096;

void store_le32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A WAVE header written before its data by a writer that could not seek
// back: a data chunk of size 0 in a RIFF form of size 0, 0xFFFFFFFF, or one
// that ends where the data starts. libsndfile would read no sample of it;
// both sizes become 0xFFFFFFFF (no length: read to the end). Returns the
// data's offset when head was changed.
std::optional<uint64_t> patch_zero_wave_sizes(std::vector<uint8_t>& head) {
  if (head.size() < 12 || !std::equal(head.begin(), head.begin() + 4, "RIFF") ||
      !std::equal(head.begin() + 8, head.begin() + 12, "WAVE")) {
    return std::nullopt;
  }
  const uint32_t riff = load_le32(head.data() + 4);
  for (uint64_t at = 12; at + 8 <= head.size();) {
    const uint32_t size = load_le32(head.data() + at + 4);
    if (std::equal(head.begin() + static_cast<std::ptrdiff_t>(at), head.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                   "data")) {
      const uint64_t offset = at + 8;
      if (size != 0 || (riff != 0 && riff != 0xFFFFFFFFu && riff != offset - 8)) return std::nullopt;
      store_le32(head.data() + 4, 0xFFFFFFFFu);
      store_le32(head.data() + at + 4, 0xFFFFFFFFu);
      return offset;
    }
    at += 8 + uint64_t{size} + (size & 1);
  }
  return std::nullopt;
}

// Whether the first MPEG audio frame of head (after an ID3v2 tag) carries a
// Xing, Info or VBRI header, which states the stream's exact frame count;
// without one a decoder's length is an estimate from the file's size.
bool has_mpeg_frame_count(const std::vector<uint8_t>& head) {
  size_t at = 0;
  if (head.size() >= 10 && std::equal(head.begin(), head.begin() + 3, "ID3")) {
    // The tag's size: four 7-bit bytes, after the 10-byte header.
    at = 10 + (size_t{head[6]} << 21 | size_t{head[7]} << 14 | size_t{head[8]} << 7 | size_t{head[9]});
  }
  if (at + 4 > head.size() || head[at] != 0xFF || (head[at + 1] & 0xE0) != 0xE0) return false;
  // The tag follows the side information: 9, 17 or 32 bytes after the
  // 4-byte frame header; VBRI always 32.
  for (const size_t offset : {size_t{13}, size_t{21}, size_t{36}}) {
    if (at + offset + 4 > head.size()) break;
    const auto tag = head.begin() + static_cast<std::ptrdiff_t>(at + offset);
    if (std::equal(tag, tag + 4, "Xing") || std::equal(tag, tag + 4, "Info") || std::equal(tag, tag + 4, "VBRI")) {
      return true;
    }
  }
  return false;
}

// What the thread feeding a stream met: the errno of a failed read, or 0;
// the bytes it passed on (the head's included) and whether the source ended.
// Both are set before the thread lets go of the reader's other end, so a
// reader that has met the end sees their final values.
struct FeedState {
  std::atomic<int> error{0};
  std::atomic<uint64_t> fed{0};
  std::atomic<bool> ended{false};
};

// A descriptor libsndfile reads as a stream: `head`, then the rest of source
// from where it stands, copied by a thread of its own. The thread ends when
// the source does or the reader is closed; a source that stalls keeps it
// waiting, as it would keep any reader.
FileDescriptor feed_through(const std::string& path, FileDescriptor source, std::vector<uint8_t> head,
                            std::shared_ptr<FeedState> state) {
  std::pair<FileDescriptor, FileDescriptor> ends = stream_pair();
  if (!ends.first.valid()) throw FileError(path, "cannot read: " + system_reason(errno));
  std::thread([source = std::move(source), writer = std::move(ends.second), head = std::move(head),
               state = std::move(state)] {
    // When the reader has gone the send fails and the copy ends.
    auto send_all = [&writer](const uint8_t* bytes, size_t count) {
      while (count > 0) {
        const int64_t sent = send_some(writer.get(), bytes, count);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        count -= static_cast<size_t>(sent);
      }
      return true;
    };
    if (!send_all(head.data(), head.size())) return;
    state->fed.store(head.size());
    std::vector<uint8_t> piece(size_t{1} << 16);
    for (;;) {
      const int64_t got = read_some(source.get(), piece.data(), piece.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) state->error.store(errno);
      if (got <= 0) state->ended.store(true);
      if (got <= 0 || !send_all(piece.data(), static_cast<size_t>(got))) return;
      state->fed.fetch_add(static_cast<uint64_t>(got));
    }
  }).detach();
  return std::move(ends.first);
}

// The most a stream is copied to a file for: far beyond the longest sound
// the readers take (kMaxSoundFrames) in any FLAC.
constexpr uint64_t kMaxSpoolBytes = uint64_t{1} << 32;

// A file holding head, then the rest of source: an unnamed temporary file,
// gone when it is closed.
FileDescriptor spool(const std::string& path, FileDescriptor source, const std::vector<uint8_t>& head) {
  FileDescriptor copy = unnamed_temporary_file();
  if (!copy.valid()) throw FileError(path, "cannot make a temporary copy of the stream: " + system_reason(errno));
  auto write_all = [&](const uint8_t* bytes, size_t count) {
    while (count > 0) {
      const int64_t written = write_some(copy.get(), bytes, count);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) throw FileError(path, "cannot make a temporary copy of the stream: " + system_reason(errno));
      bytes += written;
      count -= static_cast<size_t>(written);
    }
  };
  write_all(head.data(), head.size());
  uint64_t copied = head.size();
  std::vector<uint8_t> piece(size_t{1} << 20);
  for (;;) {
    const int64_t got = read_some(source.get(), piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileError(path, "cannot read: " + system_reason(errno));
    if (got == 0) break;
    copied += static_cast<uint64_t>(got);
    if (copied > kMaxSpoolBytes) throw FileError(path, "too long: more than " + std::to_string(kMaxSpoolBytes) + " bytes");
    write_all(piece.data(), static_cast<size_t>(got));
  }
  if (!seek_to(copy.get(), 0)) throw FileError(path, "cannot read: " + system_reason(errno));
  return copy;
}

// Up to size bytes of fd from where it stands; fewer only at its end.
std::vector<uint8_t> read_head(const std::string& path, int fd, size_t size) {
  std::vector<uint8_t> head(size);
  size_t done = 0;
  while (done < size) {
    const int64_t got = read_some(fd, head.data() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileError(path, "cannot read: " + system_reason(errno));
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  head.resize(done);
  return head;
}

std::string percent_text(double part, double whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", whole > 0 ? 100.0 * part / whole : 0.0);
  return text;
}

// The refusal of a WAVE or AIFF file whose data chunk holds `present` of
// the bytes its header states.
Truncated truncated_data(const std::string& path, const StatedData& data, uint64_t present) {
  return Truncated(path, "truncated: its data chunk states " + std::to_string(data.bytes) +
                             " bytes of samples, but the file ends after " + std::to_string(present) + " (" +
                             percent_text(static_cast<double>(present), static_cast<double>(data.bytes)) + ")");
}

// What a file was opened as: a regular file of `bytes`, or a stream (a pipe,
// a FIFO, a device) whose first bytes were read off it into head, to be
// given back to libsndfile after it.
struct Source {
  FileDescriptor fd;
  bool regular = false;
  uint64_t bytes = 0;
  std::vector<uint8_t> head;
};

Source open_source(const std::string& path) {
  Source source;
  source.fd = open_for_reading(path);
  struct stat status {};
  source.regular = fstat(source.fd.get(), &status) == 0 && S_ISREG(status.st_mode);
  if (source.regular) {
    source.bytes = static_cast<uint64_t>(status.st_size);
  } else {
    source.head = read_head(path, source.fd.get(), kHeadBytes);
  }
  return source;
}

bool starts_with(const std::vector<uint8_t>& head, std::string_view signature) {
  return head.size() >= signature.size() && std::equal(signature.begin(), signature.end(), head.begin());
}

// A FLAC stream's stream info (the first metadata block, 34 bytes): a
// stream that only starts like FLAC, or one stating more frames than are
// taken, is refused.
void check_flac_head(const std::string& path, const std::vector<uint8_t>& head, int64_t max_frames) {
  constexpr size_t kInfoEnd = 8 + 34;
  const bool stream_info = head.size() >= kInfoEnd && (head[4] & 0x7F) == 0 && head[5] == 0 && head[6] == 0 &&
                           head[7] == 34;
  const uint8_t* info = head.data() + 8;
  const uint32_t min_block = stream_info ? uint32_t{info[0]} << 8 | info[1] : 0;
  const uint32_t max_block = stream_info ? uint32_t{info[2]} << 8 | info[3] : 0;
  const int32_t rate = stream_info ? int32_t{info[10]} << 12 | int32_t{info[11]} << 4 | info[12] >> 4 : 0;
  const int bits = stream_info ? ((info[12] & 1) << 4 | info[13] >> 4) + 1 : 0;
  if (min_block < 16 || max_block < min_block || rate < kMinSoundRate || rate > kMaxSoundRate || bits < 4) {
    throw FileError(path, "damaged header: starts as FLAC, but its stream info is missing or malformed");
  }
  const int64_t frames = int64_t{info[13] & 0x0F} << 32 | int64_t{load_be32(info + 14)};
  if (frames > max_frames) {
    throw FileError(path, "too long: its stream info states " + std::to_string(frames) + " frames, more than " +
                              std::to_string(max_frames));
  }
}

// A CAF file: "caff", version 1, flags 0, then its description chunk.
void check_caf_head(const std::string& path, const std::vector<uint8_t>& head, int64_t) {
  if (head.size() < 12 || head[4] != 0 || head[5] != 1 || head[6] != 0 || head[7] != 0 ||
      !std::equal(head.begin() + 8, head.begin() + 12, "desc")) {
    throw FileError(path, "damaged header: starts as CAF, but is not a version 1 CAF file");
  }
}

// An MPEG audio frame header at the start: the sync bits, then a version,
// layer, bit rate and sample rate that exist.
bool starts_with_mpeg_frame(const std::vector<uint8_t>& head) {
  return head.size() >= 4 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x18) != 0x08 &&
         (head[1] & 0x06) != 0 && (head[2] & 0xF0) != 0xF0 && (head[2] & 0x0C) != 0x0C;
}

// The containers libsndfile reads only from a file it can seek in (they
// state what they hold after the data, or are read by seeking; its MPEG
// reader misreads a stream's first frames): a stream of one is copied to a
// file first, once its head has passed the check; one that fails it is
// refused before anything is copied. Every other container is read from a
// stream as it comes.
struct SeekingContainer {
  std::string_view signature;
  void (*check)(const std::string& path, const std::vector<uint8_t>& head, int64_t max_frames);
};
constexpr SeekingContainer kSeekingContainers[] = {
    {"fLaC", check_flac_head},
    {"caff", check_caf_head},
    {"Creative Voice File\x1A", nullptr},
    {"Extended Instrument: ", nullptr},
    {"ID3", nullptr},  // an MP3's tag
};

// A stream of a seeking container, copied to an unnamed temporary file.
void spool_if_seeking(const std::string& path, Source& source, int64_t max_frames) {
  const auto container = std::find_if(std::begin(kSeekingContainers), std::end(kSeekingContainers),
                                      [&](const SeekingContainer& c) { return starts_with(source.head, c.signature); });
  if (container == std::end(kSeekingContainers) && !starts_with_mpeg_frame(source.head)) return;
  if (container != std::end(kSeekingContainers) && container->check != nullptr) {
    container->check(path, source.head, max_frames);
  }
  source.fd = spool(path, std::move(source.fd), source.head);
  source.head.clear();
  struct stat status {};
  source.regular = fstat(source.fd.get(), &status) == 0 && S_ISREG(status.st_mode);
  source.bytes = static_cast<uint64_t>(status.st_size);
}

// The data chunk a WAVE or AIFF header states, unless its size is a
// placeholder: found in a regular file by reading it, in a stream within
// its head.
std::optional<StatedData> real_stated_data(const Source& source) {
  const ReadAt read = source.regular ? ReadAt([fd = source.fd.get()](uint64_t offset, uint8_t* into, size_t size) {
    return read_at(fd, offset, into, size);
  })
                                     : ReadAt([&head = source.head](uint64_t offset, uint8_t* into, size_t size) {
                                         if (offset > head.size() || size > head.size() - offset) return false;
                                         std::copy_n(head.begin() + static_cast<std::ptrdiff_t>(offset), size, into);
                                         return true;
                                       });
  std::optional<StatedData> data = stated_data(read, source.regular ? source.bytes : source.head.size());
  if (data && is_placeholder(data->bytes)) return std::nullopt;
  return data;
}

// A regular file's first bytes, which a stream's head is: the header checks
// and the placeholder patch look at them.
void read_file_head(Source& source) {
  source.head.resize(static_cast<size_t>(std::min<uint64_t>(source.bytes, kHeadBytes)));
  source.head.resize(read_at(source.fd.get(), 0, source.head.data(), source.head.size()) ? source.head.size() : 0);
}

// Hands the file to libsndfile: a stream with its head given back and its
// placeholder sizes made readable, through a thread of its own; a regular
// file the same way only when its head has such sizes, otherwise as it is.
// Returns the feeding thread's state, or null when nothing feeds it.
std::shared_ptr<FeedState> feed_if_needed(const std::string& path, Source& source) {
  const std::optional<uint64_t> patched = patch_zero_wave_sizes(source.head);
  if (source.regular && !(patched && *patched < source.bytes)) return nullptr;
  if (source.regular && !seek_to(source.fd.get(), source.head.size())) {
    throw FileError(path, "cannot read: " + system_reason(errno));
  }
  auto feed = std::make_shared<FeedState>();
  source.fd = feed_through(path, std::move(source.fd), std::move(source.head), feed);
  return feed;
}

}  // namespace

struct SoundStream::File {
  SndfileHandle handle;
  std::shared_ptr<FeedState> feed;  // set when a thread feeds the stream
  // A stream's data chunk with a real size, checked against what the
  // stream held once it has ended.
  std::optional<StatedData> stream_data;
};

SoundStream::SoundStream(const std::string& path, const SoundReadOptions& options)
    : path_(path), options_(options), file_(std::make_unique<File>()) {
  Source source = open_source(path);
  if (!source.regular) spool_if_seeking(path, source, options.max_frames);
  if (source.regular && source.bytes == 0) throw FileError(path, "is empty (0 bytes)");
  // A regular file's data chunk is measured now; a stream's at its end.
  if (const std::optional<StatedData> data = options.keep_truncated ? std::nullopt : real_stated_data(source)) {
    if (!source.regular) {
      file_->stream_data = data;
    } else if (const uint64_t present = source.bytes > data->offset ? source.bytes - data->offset : 0;
               present < data->bytes) {
      throw truncated_data(path, *data, present);
    }
  }
  if (source.regular) read_file_head(source);
  const bool mpeg_frame_count = has_mpeg_frame_count(source.head);
  const bool regular = source.regular;
  file_->feed = feed_if_needed(path, source);
  SF_INFO info{};
  file_->handle = open_sound(path, std::move(source.fd), info);
  check_header(info);
  // Streams of unknown length declare the largest count, and a pipe's header
  // is often a placeholder a writer that could not seek back left there: they
  // are read and counted instead.
  const bool known = regular && !file_->feed && info.frames != SF_COUNT_MAX && info.frames >= 0;
  if (known && info.frames > options.max_frames) throw FileError(path, too_long_);
  if (known) declared_frames_ = info.frames;
  if (!options.keep_truncated) note_stated_frames(info, mpeg_frame_count);
}

void SoundStream::check_header(const SF_INFO& info) {
  if (info.samplerate < kMinSoundRate || info.samplerate > kMaxSoundRate) {
    throw FileError(path_, "damaged header: sample rate " + std::to_string(info.samplerate) + " Hz");
  }
  if (info.channels < 1) {
    throw FileError(path_, "damaged header: " + std::to_string(info.channels) + " channels");
  }
  if (options_.channel < 0 || options_.channel > info.channels) {
    throw FileError(path_, "has " + std::to_string(info.channels) + " channel" + (info.channels == 1 ? "" : "s") +
                               ", so there is no channel " + std::to_string(options_.channel));
  }
  too_long_ = "too long: more than " + std::to_string(options_.max_frames) + " frames (" +
              duration_text(options_.max_frames, info.samplerate) + " at " + std::to_string(info.samplerate) +
              " Hz)";
  info_.container = format_name(info.format & SF_FORMAT_TYPEMASK);
  info_.encoding = format_name(info.format & SF_FORMAT_SUBMASK);
  info_.rate = info.samplerate;
  info_.channels = info.channels;
  const int64_t piece_frames = std::max<int64_t>(1, kPieceSamples / info.channels);
  piece_.resize(static_cast<size_t>(piece_frames * info.channels));
}

// FLAC's stream info states the true length or 0 for none, never a
// placeholder, and so does an MPEG stream's Xing, Info or VBRI header: they
// are checked at the end whatever the file is. An MPEG stream without one
// has only an estimate.
void SoundStream::note_stated_frames(const SF_INFO& info, bool mpeg_frame_count) {
  const int container = info.format & SF_FORMAT_TYPEMASK;
  if ((container == SF_FORMAT_FLAC || (container == SF_FORMAT_MPEG && mpeg_frame_count)) && info.frames > 0 &&
      info.frames != SF_COUNT_MAX) {
    stated_frames_ = info.frames;
    // A decoder's trimming of an MPEG stream's start and end may differ from
    // the header's by up to a frame of 1152 samples.
    stated_by_ = container == SF_FORMAT_FLAC ? "its stream info" : "its Xing header";
    shortfall_allowed_ = container == SF_FORMAT_FLAC ? 0 : 1152;
  }
}

SoundStream::~SoundStream() = default;

bool SoundStream::read(std::vector<float>& mono) {
  mono.clear();
  const int64_t channels = info_.channels;
  const int64_t piece_frames = static_cast<int64_t>(piece_.size()) / channels;
  const sf_count_t got = sf_readf_float(file_->handle.get(), piece_.data(), piece_frames);
  if (got <= 0) {
    if (file_->feed && file_->feed->error.load() != 0) {
      throw FileError(path_, "cannot read: " + system_reason(file_->feed->error.load()));
    }
    // A stream that ended before its data chunk did; one whose source is
    // still open held at least what libsndfile read of it.
    if (const std::optional<StatedData>& data = file_->stream_data; data && file_->feed->ended.load()) {
      const uint64_t fed = file_->feed->fed.load();
      const uint64_t present = fed > data->offset ? fed - data->offset : 0;
      if (present < data->bytes) throw truncated_data(path_, *data, present);
    }
    const bool short_of_stated = info_.frames + shortfall_allowed_ < stated_frames_;
    const std::string shortfall =
        stated_by_ + std::string(" states ") + std::to_string(stated_frames_) + " frames, but " +
        (shortfall_allowed_ > 0 ? "only " + std::to_string(info_.frames) + " could be decoded"
                                : "the file ends after " + std::to_string(info_.frames)) +
        " (" + percent_text(static_cast<double>(info_.frames), static_cast<double>(stated_frames_)) + ")";
    // An MPEG stream cut short ends in the decoder's error, which says less
    // than the shortfall does.
    if (short_of_stated && shortfall_allowed_ > 0) throw Truncated(path_, "truncated or damaged: " + shortfall);
    // A decoding error stops the reads early; what came before it is not
    // passed on as if it were the whole sound.
    if (sf_error(file_->handle.get()) != SF_ERR_NO_ERROR) {
      throw FileError(path_, std::string("cannot read the samples: ") + sf_strerror(file_->handle.get()));
    }
    if (short_of_stated) throw Truncated(path_, "truncated: " + shortfall);
    return false;
  }
  if (info_.frames + got > options_.max_frames) throw FileError(path_, too_long_);
  const std::span<const float> frames(piece_.data(), static_cast<size_t>(got * channels));
  peak_ = std::max(peak_, finite_peak(frames));
  channel_energy_ += finite_energy(frames) / static_cast<double>(channels);
  mono.resize(static_cast<size_t>(got));
  level::down_mix(piece_.data(), got, channels, options_.channel, mono.data());
  info_.frames += got;
  return true;
}

void show_decoder_diagnostics(bool show) { show_diagnostics.store(show); }

bool decoder_diagnostics_shown() { return show_diagnostics.load(); }

MonoSound read_sound(const std::string& path, const SoundReadOptions& options) {
  SoundStream stream(path, options);
  MonoSound sound;
  if (stream.declared_frames() > 0) sound.samples.reserve(static_cast<size_t>(stream.declared_frames()));
  std::vector<float> piece;
  while (stream.read(piece)) sound.samples.insert(sound.samples.end(), piece.begin(), piece.end());
  sound.info = stream.info();
  sound.peak = stream.peak();
  sound.channel_energy = stream.channel_energy();
  return sound;
}

}  // namespace voxkiln::soundio
