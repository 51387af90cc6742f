#include "soundio/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "soundio/soundio_error.h"
#include "soundio/system.h"

namespace voxkiln::soundio {

void FileDescriptor::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int FileDescriptor::close() {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

FileDescriptor open_for_reading(const std::string& path) {
  FileDescriptor fd = path == kStandardStream ? duplicate(STDIN_FILENO) : open_file(path, O_RDONLY);
  if (!fd.valid()) {
    const int error = errno;
    if (error == ENOENT) throw FileError(path, "no such file");
    // Where a folder cannot be opened as a file (Windows).
    if (error == EISDIR) throw FileError(path, "is a folder, not a file");
    throw FileError(path, "cannot open: " + system_reason(error));
  }
  struct stat status {};
  if (fstat(fd.get(), &status) != 0) throw FileError(path, "cannot open: " + system_reason(errno));
  // Opening a folder for reading succeeds on POSIX; reading it then fails
  // with a less helpful message.
  if (S_ISDIR(status.st_mode)) throw FileError(path, "is a folder, not a file");
  return fd;
}

}  // namespace voxkiln::soundio
