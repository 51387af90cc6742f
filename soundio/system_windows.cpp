#include "soundio/system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "soundio/soundio_error.h"

namespace voxkiln::soundio {
namespace {

// The C runtime's read and write take an unsigned count: larger requests go
// in pieces of at most this.
constexpr size_t kMostPerCall = size_t{1} << 30;

// Windows' own text for one of its error codes.
std::string windows_reason(DWORD error) {
  char* text = nullptr;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

// The errno value nearest to one of Windows' error codes.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

}  // namespace

const char* const kPathSeparators = "/\\";

std::string system_reason(int error) {
  char buffer[256];
  if (strerror_s(buffer, sizeof buffer, error) != 0) return "error " + std::to_string(error);
  return buffer;
}

// Through CreateFile rather than the C runtime's open, so that a file may be
// removed while it is open (as on POSIX systems): abandon_all_outputs
// removes the temporaries other threads are still writing, which the system
// then deletes as their last handle closes. The mode's bits have no meaning
// on Windows.
FileDescriptor open_file(const std::string& path, int flags, int) {
  const int access = flags & (_O_RDONLY | _O_WRONLY | _O_RDWR);
  const DWORD wanted = access == _O_RDONLY ? GENERIC_READ
                       : access == _O_WRONLY ? GENERIC_WRITE
                                             : GENERIC_READ | GENERIC_WRITE;
  const DWORD creation = (flags & _O_CREAT) == 0 ? OPEN_EXISTING : (flags & _O_EXCL) != 0 ? CREATE_NEW : OPEN_ALWAYS;
  const HANDLE handle = CreateFileA(path.c_str(), wanted, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    errno = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EISDIR
                                                                                                   : errno_of(error);
    return {};
  }
  FileDescriptor fd(::_open_osfhandle(reinterpret_cast<intptr_t>(handle), access | _O_BINARY));
  if (!fd.valid()) CloseHandle(handle);
  return fd;
}

FileDescriptor duplicate(int fd) {
  FileDescriptor copy(::_dup(fd));
  if (copy.valid()) ::_setmode(copy.get(), _O_BINARY);
  return copy;
}

int64_t read_some(int fd, void* into, size_t size) {
  return ::_read(fd, into, static_cast<unsigned>(std::min(size, kMostPerCall)));
}

int64_t write_some(int fd, const void* from, size_t size) {
  return ::_write(fd, from, static_cast<unsigned>(std::min(size, kMostPerCall)));
}

bool read_at(int fd, uint64_t offset, void* into, size_t size) {
  const int64_t was = ::_lseeki64(fd, 0, SEEK_CUR);
  if (was < 0 || !seek_to(fd, offset)) return false;
  size_t done = 0;
  while (done < size) {
    const int64_t got = read_some(fd, static_cast<char*>(into) + done, size - done);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return seek_to(fd, static_cast<uint64_t>(was)) && done == size;
}

bool seek_to(int fd, uint64_t offset) {
  return ::_lseeki64(fd, static_cast<int64_t>(offset), SEEK_SET) == static_cast<int64_t>(offset);
}

// A console, not merely a character device (the NUL device is one too).
bool is_terminal(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The console's own code page is given back at exit, for the programs run
// in it after this one.
void show_utf8_on_terminal() {
  static const UINT before = GetConsoleOutputCP();
  if (before == 0 || before == CP_UTF8 || SetConsoleOutputCP(CP_UTF8) == 0) return;
  std::atexit([] { SetConsoleOutputCP(before); });
}

void set_permissions(int, unsigned) {}

// MoveFileEx replaces only when told to, and fails when the destination
// exists otherwise: both cases in one step.
void move_into_place(const std::string& temporary, const std::string& destination, bool replace) {
  if (MoveFileExA(temporary.c_str(), destination.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) != 0) return;
  const DWORD error = GetLastError();
  if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
    throw DestinationExists(destination);
  }
  throw FileError(destination, "cannot move the finished file into place: " + windows_reason(error));
}

// A file in the user's temporary folder that the system deletes when its
// last handle closes.
FileDescriptor unnamed_temporary_file() {
  static std::atomic<unsigned> counter{0};
  char folder[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > MAX_PATH) {
    errno = ENOENT;
    return {};
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = std::string(folder) + "voxkiln-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(counter.fetch_add(1)) + ".tmp";
    const HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      errno = EACCES;
      return {};
    }
    FileDescriptor fd(::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY));
    if (!fd.valid()) CloseHandle(handle);
    return fd;
  }
  errno = EEXIST;
  return {};
}

std::pair<FileDescriptor, FileDescriptor> stream_pair() {
  int ends[2];
  if (::_pipe(ends, 1 << 16, _O_BINARY | _O_NOINHERIT) != 0) return {};
  return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

// Windows has no SIGPIPE: a write whose reader has gone fails by itself.
int64_t send_some(int fd, const void* from, size_t size) { return write_some(fd, from, size); }

}  // namespace voxkiln::soundio
