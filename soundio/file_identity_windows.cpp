#include "soundio/file_identity.h"

#include <windows.h>

namespace voxkiln::soundio {

// Windows' stat gives every file inode 0: the identity is the volume's
// serial number and the file's index, read through a handle on the file
// (or folder) itself, after links are followed.
std::optional<FileId> file_id(const std::string& path) {
  if (path == "-") return std::nullopt;
  const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return FileId{information.dwVolumeSerialNumber,
                uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

}  // namespace voxkiln::soundio
