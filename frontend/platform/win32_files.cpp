// Windows back end of the file services. Names arrive in UTF-8 and go to the
// system through its wide-character calls, so every name the user can type
// works, whatever the ANSI code page.
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/win32_system.h"

namespace voxkilnwin::platform {
namespace {

// Attempts at a fresh temporary name before giving up.
constexpr int kTemporaryNameAttempts = 100;

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The folder part of path, as a prefix to put a file name behind: "dir\",
// "C:" for a drive-relative name, "" for a name without a folder.
std::wstring FolderPrefixOf(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/:");
  if (separator == std::wstring::npos) return {};
  return path.substr(0, separator + 1);
}

// Where the bytes of path really go: through a symbolic link or junction to
// its target, as opening the name in create mode would write.
std::wstring ResolvedTarget(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  const HANDLE target = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE) return path;
  const DWORD needed = GetFinalPathNameByHandleW(target, nullptr, 0, FILE_NAME_NORMALIZED);
  std::wstring resolved(needed, L'\0');
  const DWORD length =
      needed == 0 ? 0 : GetFinalPathNameByHandleW(target, resolved.data(), needed, FILE_NAME_NORMALIZED);
  CloseHandle(target);
  if (length == 0 || length >= needed) return path;
  resolved.resize(length);
  return resolved;
}

bool IsFolderW(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates a new, empty temporary file in the folder of target and returns
// its handle, its name in name. Throws EPlatformError when none can be made.
HANDLE CreateTemporaryBeside(const std::wstring& target, std::wstring& name) {
  const std::wstring folder = FolderPrefixOf(target);
  const DWORD process = GetCurrentProcessId();
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const uint64_t stamp = GetTickCount64() + static_cast<uint64_t>(attempt);
    name = folder + L".voxkilnwin-" + std::to_wstring(process) + L"-" + std::to_wstring(stamp) + L".tmp";
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  throw EPlatformError(SystemReason(error));
}

void WriteAll(HANDLE file, const void* bytes, int64_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const DWORD chunk = static_cast<DWORD>(count > kMaxTransferBytes ? kMaxTransferBytes : count);
    DWORD written = 0;
    if (!WriteFile(file, next, chunk, &written, nullptr)) throw EPlatformError(SystemReason(GetLastError()));
    // A device or pipe that takes nothing would keep the loop going forever.
    if (written == 0) throw EPlatformError("Nothing could be written.");
    next += written;
    count -= written;
  }
}

// Writes the bytes into target when it is an existing device (NUL, COM1) or
// pipe rather than a file on a disk: such a thing cannot be replaced, and
// opening it in create mode would send the bytes into it. False, with
// nothing written, for anything else.
bool WroteIntoDevice(const std::wstring& target, const void* bytes, int64_t count) {
  const HANDLE device = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (device == INVALID_HANDLE_VALUE) return false;
  if (GetFileType(device) == FILE_TYPE_DISK) {
    CloseHandle(device);
    return false;
  }
  try {
    WriteAll(device, bytes, count);
  } catch (...) {
    CloseHandle(device);
    throw;
  }
  if (!CloseHandle(device)) throw EPlatformError(SystemReason(GetLastError()));
  return true;
}

// The full path of name, or name itself when the system cannot tell it.
std::wstring FullPath(const std::wstring& name) {
  const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return name;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return name;
  full.resize(length);
  return full;
}

// Puts the complete temporary file in the place of target. An existing file
// is replaced through ReplaceFileW, which keeps its attributes and access
// rights on the new content; otherwise the temporary is renamed. ReplaceFileW
// is given full paths: Wine's refuses relative ones.
void MoveIntoPlace(const std::wstring& temporary, const std::wstring& target) {
  const bool exists = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
  const BOOL moved =
      exists ? ReplaceFileW(FullPath(target).c_str(), FullPath(temporary).c_str(), nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
             : MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!moved) throw EPlatformError(SystemReason(GetLastError()));
}

// The volume and the file index of path, which name one file whatever path
// leads to it. False when it cannot be opened for a look.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE file = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return known;
}

}  // namespace

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsFolder(const std::string& path) { return IsFolderW(Wide(path)); }

bool SameFile(const std::string& first, const std::string& second) {
  BY_HANDLE_FILE_INFORMATION a;
  BY_HANDLE_FILE_INFORMATION b;
  return FileIdentity(first, a) && FileIdentity(second, b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

TFileStream::~TFileStream() { Close(); }

bool TFileStream::Open(const std::string& path) {
  Close();
  const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error_text_ = SystemReason(GetLastError());
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  // Devices, pipes and consoles have no size to read up to.
  if (GetFileType(file) == FILE_TYPE_DISK) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
      error_text_ = SystemReason(GetLastError());
      Close();
      return false;
    }
    size_ = size.QuadPart;
  }
  return true;
}

void TFileStream::Close() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
  handle_ = -1;
  size_ = 0;
}

int64_t TFileStream::ReadAt(int64_t offset, void* buffer, int64_t count) {
  if (handle_ == -1 || count <= 0 || offset < 0 || offset >= size_) return 0;
  char* next = static_cast<char*>(buffer);
  int64_t total = 0;
  while (total < count) {
    const int64_t wanted = count - total;
    const DWORD chunk = static_cast<DWORD>(wanted > kMaxTransferBytes ? kMaxTransferBytes : wanted);
    const uint64_t position = static_cast<uint64_t>(offset + total);
    // On a handle opened for synchronous use the OVERLAPPED record only
    // carries the offset to read from.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD got = 0;
    if (!ReadFile(AsHandle(handle_), next + total, chunk, &got, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      throw EPlatformError(SystemReason(error));
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

void WriteFileReplacing(const std::string& path, const void* bytes, int64_t count) {
  const std::wstring target = ResolvedTarget(Wide(path));
  // Opening a folder in create mode is refused as well, in other words;
  // ReplaceFileW would put the file in the folder's place.
  if (IsFolderW(target)) throw EPlatformError(kIsAFolderReason);
  if (WroteIntoDevice(target, bytes, count)) return;
  std::wstring temporary;
  const HANDLE file = CreateTemporaryBeside(target, temporary);
  try {
    WriteAll(file, bytes, count);
    if (!FlushFileBuffers(file)) throw EPlatformError(SystemReason(GetLastError()));
  } catch (...) {
    CloseHandle(file);
    DeleteFileW(temporary.c_str());
    throw;
  }
  if (!CloseHandle(file)) {
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    throw EPlatformError(SystemReason(error));
  }
  try {
    MoveIntoPlace(temporary, target);
  } catch (...) {
    DeleteFileW(temporary.c_str());
    throw;
  }
}

}  // namespace voxkilnwin::platform
