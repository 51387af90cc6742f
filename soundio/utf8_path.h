// File names are UTF-8 strings throughout the program. std::filesystem's
// paths made from plain strings and turned back into them take the
// system's narrow encoding, which on Windows is not UTF-8 for the C++
// library even where the program's code page is: these two convert through
// UTF-8 explicitly, and are the plain bytes on POSIX systems.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace voxkiln::soundio {

inline std::filesystem::path utf8_path(std::string_view name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

inline std::string utf8_name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace voxkiln::soundio
