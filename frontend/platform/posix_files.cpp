// POSIX back end of the file services.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace voxkilnwin::platform {
namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// The descriptor a stream's handle holds (open() gave it as an int).
int Descriptor(intptr_t handle) { return static_cast<int>(handle); }

// The folder part of path, "." when it has none.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Where the bytes of path really go: through a symbolic link to its target,
// as opening in create mode would write.
std::string ResolvedTarget(const std::string& path) {
  struct stat link_info;
  if (lstat(path.c_str(), &link_info) != 0 || !S_ISLNK(link_info.st_mode)) return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

// Permission bits for the new file: those of the file it replaces, else what
// creating a file would give under the process's umask.
mode_t ReplacementMode(const std::string& target) {
  struct stat info;
  if (stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

void WriteAll(int fd, const void* bytes, int64_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const size_t chunk = count > (int64_t{1} << 30) ? size_t{1} << 30 : static_cast<size_t>(count);
    const ssize_t written = write(fd, next, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw EPlatformError(SystemReason(errno));
    }
    next += written;
    count -= written;
  }
}

// Writes into a destination that exists and is no regular file: a device
// such as /dev/null or /dev/full, or a named pipe. Such a file cannot be
// replaced without destroying it, so the bytes go into it as opening in
// create mode would send them. Opening does not wait for a pipe's reader (a
// pipe without one is reported), the writes then wait as usual.
void WriteIntoDeviceOrPipe(const std::string& target, const void* bytes, int64_t count) {
  // A pipe whose reader has gone must fail the write with EPIPE, reported
  // like any other write error, instead of ending the program without a word.
  signal(SIGPIPE, SIG_IGN);
  const int fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw EPlatformError(SystemReason(errno));
  try {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      throw EPlatformError(SystemReason(errno));
    }
    WriteAll(fd, bytes, count);
  } catch (...) {
    close(fd);
    throw;
  }
  if (close(fd) != 0) throw EPlatformError(SystemReason(errno));
}

// Whether path names something that exists and is neither a regular file
// nor a folder (a folder is refused before anything is written).
bool IsDeviceOrPipe(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SameFile(const std::string& first, const std::string& second) {
  struct stat a;
  struct stat b;
  return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

TFileStream::~TFileStream() { Close(); }

bool TFileStream::Open(const std::string& path) {
  Close();
  // Non-blocking so that a pipe without a writer does not hold the program;
  // it has no effect on regular files.
  handle_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (handle_ < 0) {
    error_text_ = SystemReason(errno);
    return false;
  }
  struct stat info;
  if (fstat(Descriptor(handle_), &info) != 0) {
    error_text_ = SystemReason(errno);
    Close();
    return false;
  }
  size_ = S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
  return true;
}

void TFileStream::Close() {
  if (handle_ >= 0) close(Descriptor(handle_));
  handle_ = -1;
  size_ = 0;
}

int64_t TFileStream::ReadAt(int64_t offset, void* buffer, int64_t count) {
  if (handle_ < 0 || count <= 0 || offset < 0 || offset >= size_) return 0;
  char* next = static_cast<char*>(buffer);
  int64_t total = 0;
  while (total < count) {
    const int64_t wanted = count - total;
    const size_t chunk = wanted > (int64_t{1} << 30) ? size_t{1} << 30 : static_cast<size_t>(wanted);
    const ssize_t got = pread(Descriptor(handle_), next + total, chunk, static_cast<off_t>(offset + total));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EPlatformError(SystemReason(errno));
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

void WriteFileReplacing(const std::string& path, const void* bytes, int64_t count) {
  const std::string target = ResolvedTarget(path);
  // The rename would refuse a folder too, but in other words for some
  // ("Device or resource busy" for ".").
  if (IsFolder(target)) throw EPlatformError(kIsAFolderReason);
  if (IsDeviceOrPipe(target)) return WriteIntoDeviceOrPipe(target, bytes, count);
  const mode_t mode = ReplacementMode(target);
  // A short fixed name, so that a long destination name cannot make the
  // temporary's name too long.
  std::string temporary = FolderOf(target) + "/.voxkilnwin-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) throw EPlatformError(SystemReason(errno));
  try {
    if (fchmod(fd, mode) != 0) throw EPlatformError(SystemReason(errno));
    WriteAll(fd, bytes, count);
    if (fsync(fd) != 0) throw EPlatformError(SystemReason(errno));
  } catch (...) {
    close(fd);
    unlink(temporary.c_str());
    throw;
  }
  if (close(fd) != 0) {
    const int close_error = errno;
    unlink(temporary.c_str());
    throw EPlatformError(SystemReason(close_error));
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    const int rename_error = errno;
    unlink(temporary.c_str());
    throw EPlatformError(SystemReason(rename_error));
  }
}

}  // namespace voxkilnwin::platform
