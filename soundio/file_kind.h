// What a file is taken to be from its name: headerless MSM6258 ADPCM
// (".pcm", ".adp", ".adpcm") or a sound file for libsndfile; and which sound-file
// container a name asks for when writing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace voxkiln::soundio {

enum class InputKind {
  kSound,  // anything libsndfile may read; it decides from the contents
  kAdpcm,  // ".pcm", ".adp" or ".adpcm" in any mix of case: bytes of 4-bit codes
};

InputKind input_kind(std::string_view path);

// The containers sound files are written in, 16-bit PCM each.
enum class SoundContainer { kWav, kFlac, kAiff };

// From the name's extension: ".wav", ".flac", ".aiff" or ".aif", any case.
std::optional<SoundContainer> container_for_path(std::string_view path);

// From a name as a user types it: "wav", "flac", "aiff".
std::optional<SoundContainer> container_by_name(std::string_view name);

// ".wav", ".flac", ".aiff".
std::string_view container_extension(SoundContainer container);

// The extension of the last path component, lower-cased and with its dot
// (".wav"); empty when there is none.
std::string lower_extension(std::string_view path);

}  // namespace voxkiln::soundio
