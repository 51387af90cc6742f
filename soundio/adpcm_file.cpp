#include "soundio/adpcm_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "soundio/soundio_error.h"
#include "soundio/system.h"

namespace voxkiln::soundio {
namespace {

std::string too_large(int64_t max_bytes) {
  return "too large for an ADPCM file: more than " + std::to_string(max_bytes) + " bytes";
}

bool starts_with(std::span<const uint8_t> head, size_t at, const char* text) {
  const size_t length = std::strlen(text);
  return head.size() >= at + length && std::memcmp(head.data() + at, text, length) == 0;
}

}  // namespace

std::optional<std::string> sound_container_signature(std::span<const uint8_t> head) {
  // RIFF and RF64: a size, then the form type.
  if (starts_with(head, 0, "RIFF") || starts_with(head, 0, "RF64")) {
    if (starts_with(head, 8, "WAVE")) return std::string("a WAVE sound file");
    if (starts_with(head, 8, "AVI ")) return std::string("an AVI video file");
  }
  if (starts_with(head, 0, "FORM")) {
    if (starts_with(head, 8, "AIFF")) return std::string("an AIFF sound file");
    if (starts_with(head, 8, "AIFC")) return std::string("an AIFF-C sound file");
    if (starts_with(head, 8, "8SVX")) return std::string("an IFF 8SVX sound file");
  }
  // "fLaC", then the header of the stream information block (type 0, the
  // last-block flag either way) and its length, 34 bytes.
  if (starts_with(head, 0, "fLaC") && head.size() >= 8 && (head[4] & 0x7F) == 0 && head[5] == 0 &&
      head[6] == 0 && head[7] == 34) {
    return std::string("a FLAC sound file");
  }
  // "OggS", then stream structure version 0.
  if (starts_with(head, 0, "OggS") && head.size() >= 5 && head[4] == 0) {
    return std::string("an Ogg sound file");
  }
  // "ID3", then a major version from 2 to 4 and a revision below 0xFF.
  if (starts_with(head, 0, "ID3") && head.size() >= 5 && head[3] >= 2 && head[3] <= 4 && head[4] != 0xFF) {
    return std::string("an MP3 sound file (with an ID3 tag)");
  }
  return std::nullopt;
}

void refuse_sound_signature(const std::string& path, std::span<const uint8_t> head) {
  if (const std::optional<std::string> kind = sound_container_signature(head)) {
    // A file can be renamed; standard input has no name to change.
    const std::string hint =
        path == kStandardStream ? "" : ": name it by its kind (.wav, .aiff, .flac, .ogg, .mp3) to read it as sound";
    throw FileError(path, "is " + *kind + ", not ADPCM" + hint);
  }
}

AdpcmStream::AdpcmStream(const std::string& path, int64_t max_bytes)
    : path_(path), max_bytes_(max_bytes), fd_(open_for_reading(path)) {
  struct stat status {};
  if (fstat(fd_.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > max_bytes) {
    throw FileError(path, too_large(max_bytes));
  }
  if (S_ISREG(status.st_mode)) file_size_ = status.st_size;
}

bool AdpcmStream::read(std::vector<uint8_t>& piece) {
  piece.resize(kPieceBytes);
  size_t filled = 0;
  // Whole pieces, so that the first one holds every signature byte there is.
  while (filled < piece.size()) {
    const int64_t got = read_some(fd_.get(), piece.data() + filled, piece.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FileError(path_, "cannot read: " + system_reason(errno));
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  piece.resize(filled);
  if (done_ == 0) refuse_sound_signature(path_, piece);
  done_ += static_cast<int64_t>(filled);
  if (done_ > max_bytes_) throw FileError(path_, too_large(max_bytes_));
  return filled > 0;
}

std::vector<uint8_t> read_adpcm(const std::string& path, int64_t max_bytes) {
  AdpcmStream stream(path, max_bytes);
  std::vector<uint8_t> bytes;
  if (stream.file_size() > 0) bytes.reserve(static_cast<size_t>(stream.file_size()));
  std::vector<uint8_t> piece;
  while (stream.read(piece)) bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

}  // namespace voxkiln::soundio
