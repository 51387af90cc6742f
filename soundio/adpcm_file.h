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

namespace soundio {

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

// The bytes of an ADPCM file, as read_bytes reads them, refused as above.
std::vector<uint8_t> read_adpcm(const std::string& path, int64_t max_bytes = kMaxAdpcmBytes);

}  // namespace soundio
