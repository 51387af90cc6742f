#include "soundio/system.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "soundio/soundio_error.h"

namespace voxkiln::soundio {

const char* const kPathSeparators = "/";

std::string system_reason(int error) {
  char buffer[256];
  // The GNU form: returns a pointer to the text, which need not be buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

FileDescriptor open_file(const std::string& path, int flags, int mode) {
  return FileDescriptor(::open(path.c_str(), flags | O_CLOEXEC, mode));
}

FileDescriptor duplicate(int fd) { return FileDescriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

int64_t read_some(int fd, void* into, size_t size) { return ::read(fd, into, size); }

int64_t write_some(int fd, const void* from, size_t size) { return ::write(fd, from, size); }

bool read_at(int fd, uint64_t offset, void* into, size_t size) {
  return pread(fd, into, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

bool seek_to(int fd, uint64_t offset) {
  return lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool is_terminal(int fd) { return isatty(fd) == 1; }

void show_utf8_on_terminal() {}

void set_permissions(int fd, unsigned mode) { fchmod(fd, mode & 07777); }

void move_into_place(const std::string& temporary, const std::string& destination, bool replace) {
  const auto cannot_move = [&] {
    throw FileError(destination, "cannot move the finished file into place: " + system_reason(errno));
  };
  if (replace) {
    if (rename(temporary.c_str(), destination.c_str()) != 0) cannot_move();
    return;
  }
  // In one step: renameat2 where the file system has it, else a hard link
  // (which never replaces) and the removal of the temporary's name.
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
    return;
  }
  if (errno == EEXIST) throw DestinationExists(destination);
  if (errno != EINVAL && errno != ENOSYS) cannot_move();
  if (link(temporary.c_str(), destination.c_str()) == 0) {
    unlink(temporary.c_str());
    return;
  }
  if (errno == EEXIST) throw DestinationExists(destination);
  // A file system with neither: the check and the move are two steps.
  struct stat status {};
  if (lstat(destination.c_str(), &status) == 0) throw DestinationExists(destination);
  if (rename(temporary.c_str(), destination.c_str()) != 0) cannot_move();
}

FileDescriptor unnamed_temporary_file() {
  const char* folder = std::getenv("TMPDIR");
  return FileDescriptor(
      ::open(folder != nullptr && *folder != '\0' ? folder : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
}

std::pair<FileDescriptor, FileDescriptor> stream_pair() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return {};
  return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

// No SIGPIPE when the reader has gone: the send fails instead.
int64_t send_some(int fd, const void* from, size_t size) { return send(fd, from, size, MSG_NOSIGNAL); }

}  // namespace voxkiln::soundio
