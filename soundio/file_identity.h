// Whether two names reach the same file, however they are spelt: links,
// "./a" against "a", a symbolic link to it.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace voxkiln::soundio {

// A file's device and inode numbers.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  auto operator<=>(const FileId&) const = default;
};

// The identity of the file path reaches; nullopt when it does not exist,
// and for "-" (standard input or output).
std::optional<FileId> file_id(const std::string& path);

// True when both names exist and are the same file.
bool same_file(const std::string& a, const std::string& b);

}  // namespace voxkiln::soundio
