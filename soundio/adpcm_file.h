// Headerless ADPCM files: their bytes, after a look at the first of them for
// the signature of a sound-file container. Such a file named ".pcm" is a
// sound file under the wrong name, and decoding its header and samples as
// 4-bit codes would make noise without a word.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "soundio/limits.h"
#include "soundio/posix_file.h"

namespace voxkiln::soundio {

// Bytes enough for every signature sound_container_signature knows.
inline constexpr size_t kSignatureBytes = 12;

// The kind of sound file whose signature `head` (the first bytes of a file)
// starts with, "a WAVE sound file", or nothing. Each signature is checked
// with the fields that follow it (the RIFF form type, FLAC's first metadata
// block, Ogg's version, ID3's version), so that ADPCM bytes are never taken
// for one; a bare MPEG frame header is no signature, ADPCM often starts so.
std::optional<std::string> sound_container_signature(std::span<const uint8_t> head);

// Throws a FileError naming path when `head` starts with a sound file's
// signature.
void refuse_sound_signature(const std::string& path, std::span<const uint8_t> head);

// An ADPCM file read in pieces, for a reader that needs only a piece's
// memory: the same checks and refusals as read_adpcm.
class AdpcmStream {
 public:
  // Opens path. A folder, a file that cannot be opened, or a regular file
  // longer than max_bytes throws a FileError naming path.
  explicit AdpcmStream(const std::string& path, int64_t max_bytes = kMaxAdpcmBytes);

  // Replaces `piece` with the next bytes (at most kPieceBytes; fewer only at
  // the end); false, with `piece` empty, at the end. The first piece is
  // refused when it starts with a sound file's signature; a read error or
  // more than max_bytes in all throws a FileError naming path.
  bool read(std::vector<uint8_t>& piece);

  // The bytes read so far.
  int64_t bytes_read() const { return done_; }
  // A regular file's size when opened; -1 for a pipe or device.
  int64_t file_size() const { return file_size_; }

  static constexpr size_t kPieceBytes = size_t{1} << 20;

 private:
  std::string path_;
  int64_t max_bytes_;
  FileDescriptor fd_;
  int64_t done_ = 0;
  int64_t file_size_ = -1;
};

// The bytes of an ADPCM file whole, refused as above.
std::vector<uint8_t> read_adpcm(const std::string& path, int64_t max_bytes = kMaxAdpcmBytes);

}  // namespace voxkiln::soundio
