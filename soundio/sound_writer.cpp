/*
 * Builds a complete one-channel 16-bit sound file in memory by giving libsndfile a set of
 * callbacks that treat a growing byte vector as a seekable file. render_sound opens that buffer
 * for writing, passes all samples in one call, closes the handle and hands the bytes to the
 * caller. wave_header renders a file of no samples the same way, then raises the two size fields
 * in the result to cover samples that follow later. Failures leave as a FileError carrying the
 * caller's name.
 */
#include "soundio/sound_writer.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "soundio/soundio_error.h"

namespace voxkiln::soundio {
namespace {

// A growing byte buffer behind libsndfile's virtual file interface.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  // May lie past the end of bytes after a seek; reads there give 0 and a write fills the gap with
  // zeros.
  sf_count_t position = 0;
};

sf_count_t memory_length(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = file->position;
  if (whence == SEEK_END) base = static_cast<sf_count_t>(file->bytes.size());
  // SEEK_SET, like any other whence value, keeps the base of 0. A negative target fails and leaves
  // the position unchanged.
  const sf_count_t target = base + offset;
  if (target < 0) return -1;
  file->position = target;
  return target;
}

sf_count_t memory_read(void* destination, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const sf_count_t size = static_cast<sf_count_t>(file->bytes.size());
  const sf_count_t available = std::max<sf_count_t>(0, size - file->position);
  const sf_count_t n = std::min(count, available);
  if (n > 0) std::memcpy(destination, file->bytes.data() + file->position, static_cast<size_t>(n));
  file->position += n;
  return n;
}

sf_count_t memory_write(const void* source, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  if (count <= 0) return 0;
  const size_t end = static_cast<size_t>(file->position + count);
  // Grows only, so going back to rewrite a header keeps what follows: 8 bytes at position 40 of 44
  // give 48, while 4 bytes at position 4 leave 44.
  if (end > file->bytes.size()) file->bytes.resize(end);
  std::memcpy(file->bytes.data() + file->position, source, static_cast<size_t>(count));
  file->position += count;
  return count;
}

sf_count_t memory_tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

int sndfile_format(SoundContainer container) {
  switch (container) {
    case SoundContainer::kWav:
      return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case SoundContainer::kFlac:
      return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case SoundContainer::kAiff:
      return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
  }
  return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

// As in the reader: a failed open's message sits in a process-wide slot.
std::mutex& open_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

std::vector<uint8_t> render_sound(std::span<const int16_t> samples, int32_t rate,
                                  SoundContainer container, const std::string& name) {
  SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
  MemoryFile memory;
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = sndfile_format(container);
  SNDFILE* file = nullptr;
  {
    // Held until the message is copied, or another thread's open could replace it.
    std::lock_guard<std::mutex> guard(open_lock());
    file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (file == nullptr) {
      throw FileError(name, "cannot make the sound file: " + std::string(sf_strerror(nullptr)));
    }
  }
  const sf_count_t count = static_cast<sf_count_t>(samples.size());
  const sf_count_t written = sf_write_short(file, samples.data(), count);
  // Copied before sf_close, which frees the handle the message is asked of.
  const std::string failure = written == count ? std::string() : sf_strerror(file);
  // The close comes first in the condition so that it also runs after a failed write. The bytes
  // are complete only after it, as libsndfile may still update the header.
  if (sf_close(file) != 0 && failure.empty()) {
    throw FileError(name, "cannot make the sound file");
  }
  if (!failure.empty()) throw FileError(name, "cannot make the sound file: " + failure);
  return std::move(memory.bytes);
}

std::vector<uint8_t> wave_header(int64_t samples, int32_t rate, const std::string& name) {
  std::vector<uint8_t> header = render_sound({}, rate, SoundContainer::kWav, name);
  const uint64_t data_bytes = 2 * static_cast<uint64_t>(std::max<int64_t>(0, samples));
  // Checked before patching because add_le32 keeps just the low 32 bits. With a 44-byte header the
  // limit is 2147483629 samples.
  if (data_bytes + header.size() - 8 > UINT32_MAX) throw FileError(name, "too long for a WAVE file");
  // The header of no samples ends with the data chunk's: its size, and the
  // RIFF form's, grow by the samples' bytes.
  auto add_le32 = [&header](size_t at, uint64_t bytes) {
    uint64_t value = uint64_t{header[at]} | uint64_t{header[at + 1]} << 8 | uint64_t{header[at + 2]} << 16 |
                     uint64_t{header[at + 3]} << 24;
    value += bytes;
    for (int i = 0; i < 4; ++i) header[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
  };
  if (header.size() < 44 || !std::equal(header.end() - 8, header.end() - 4, "data")) {
    throw FileError(name, "cannot write a WAVE header");
  }
  // For 1000 samples and a 44-byte header, the RIFF size goes from 36 to 2036 and the data size
  // from 0 to 2000.
  add_le32(4, data_bytes);
  add_le32(header.size() - 4, data_bytes);
  return header;
}

}  // namespace voxkiln::soundio
