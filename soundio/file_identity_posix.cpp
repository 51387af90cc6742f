#include "soundio/file_identity.h"

#include <sys/stat.h>

namespace voxkiln::soundio {

std::optional<FileId> file_id(const std::string& path) {
  // "-" names standard input or output, never a file of that name.
  if (path == "-") return std::nullopt;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileId{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

}  // namespace voxkiln::soundio
