/*
 * Loads a whole file or stream into memory under a byte limit, checked once against the size of a
 * regular file and again as the data arrives.
 */
#include "soundio/byte_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "soundio/posix_file.h"
#include "soundio/soundio_error.h"
#include "soundio/system.h"

namespace voxkiln::soundio {
namespace {

constexpr size_t kReadPiece = size_t{1} << 20;

std::string too_large(const std::string& kind, int64_t max_bytes) {
  return "too large for " + kind + ": more than " + std::to_string(max_bytes) + " bytes";
}

}  // namespace

std::vector<uint8_t> read_bytes(const std::string& path, int64_t max_bytes, const std::string& kind) {
  FileDescriptor fd = open_for_reading(path);
  struct stat status {};
  // Refuses an oversized regular file before reading it, which also bounds the reserve below.
  if (fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > max_bytes) {
    throw FileError(path, too_large(kind, max_bytes));
  }
  std::vector<uint8_t> bytes;
  // A regular file's size is known; a pipe or device is read until it ends
  // or passes the limit.
  if (S_ISREG(status.st_mode)) bytes.reserve(static_cast<size_t>(status.st_size));
  std::vector<uint8_t> piece(kReadPiece);
  for (;;) {
    const int64_t got = read_some(fd.get(), piece.data(), piece.size());
    if (got < 0) {
      // A signal interrupted the read before any data came, so it is simply tried again.
      if (errno == EINTR) continue;
      throw FileError(path, "cannot read: " + system_reason(errno));
    }
    if (got == 0) break;
    // Checked before the insert, so the buffer never holds more than max_bytes; exactly max_bytes
    // is accepted.
    if (static_cast<int64_t>(bytes.size()) + got > max_bytes) throw FileError(path, too_large(kind, max_bytes));
    bytes.insert(bytes.end(), piece.begin(), piece.begin() + got);
  }
  bytes.shrink_to_fit();
  return bytes;
}

}  // namespace voxkiln::soundio
