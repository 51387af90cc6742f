/*
 * Classifies files by name alone, never opening them. Both path lookups go through
 * lower_extension, which folds case; container_for_path then drops the dot and asks
 * container_by_name, so paths and typed names share one table.
 */
#include "soundio/file_kind.h"

#include <algorithm>
#include <cctype>

namespace voxkiln::soundio {

std::string lower_extension(std::string_view path) {
  // Cutting at the last slash first keeps a folder's dot out of the search: "takes.v2/kick" has no
  // extension, while "takes.v2/kick.01.WAV" gives ".wav".
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A leading dot names a hidden file, not an extension.
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string extension(name.substr(dot));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

InputKind input_kind(std::string_view path) {
  const std::string extension = lower_extension(path);
  if (extension == ".pcm" || extension == ".adp" || extension == ".adpcm") return InputKind::kAdpcm;
  return InputKind::kSound;
}

std::optional<SoundContainer> container_for_path(std::string_view path) {
  const std::string extension = lower_extension(path);
  if (extension.empty()) return std::nullopt;
  // The extension holds at least its dot here, so substr(1) stays in range; "kick." passes on an
  // empty name, which matches no container.
  return container_by_name(std::string_view(extension).substr(1));
}

std::optional<SoundContainer> container_by_name(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "wav") return SoundContainer::kWav;
  if (lower == "flac") return SoundContainer::kFlac;
  if (lower == "aiff" || lower == "aif") return SoundContainer::kAiff;
  return std::nullopt;
}

std::string_view container_extension(SoundContainer container) {
  switch (container) {
    case SoundContainer::kWav:
      return ".wav";
    case SoundContainer::kFlac:
      return ".flac";
    case SoundContainer::kAiff:
      return ".aiff";
  }
  // Reached only when container holds a value that is none of the enumerators.
  return ".wav";
}

}  // namespace voxkiln::soundio
