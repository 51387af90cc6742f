#include "soundio/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>

#include "soundio/file_identity.h"
#include "soundio/soundio_error.h"
#include "soundio/system.h"

namespace voxkiln::soundio {
namespace {

constexpr size_t kWritePiece = size_t{1} << 20;
// Attempts at a temporary name before giving up: only names left by other
// processes can collide.
constexpr int kTemporaryAttempts = 100;

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const size_t slash = path.find_last_of(kPathSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME.voxkiln-PID-N" beside the destination: hidden, in the same file
// system (so that the final rename is atomic), and unique per process.
std::string temporary_name(const std::string& destination) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = destination.find_last_of(kPathSeparators);
  const std::string prefix = slash == std::string::npos ? "./" : destination.substr(0, slash + 1);
  return prefix + "." + name_of(destination) + ".voxkiln-" + std::to_string(getpid()) + "-" +
         std::to_string(counter.fetch_add(1));
}

// The temporaries of every OutputFile not yet committed or discarded.
struct TemporaryRegistry {
  std::mutex lock;
  std::set<std::string> temporaries;
  bool closed = false;  // set by abandon_all_outputs
};

TemporaryRegistry& registry() {
  static TemporaryRegistry instance;
  return instance;
}

bool is_special(const struct stat& status) { return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode); }

}  // namespace

void check_destination(const std::string& destination, const OutputRules& rules) {
  if (destination.empty()) throw FileError(destination, "an empty name is no file name");
  if (destination == kStandardStream) {
    // Binary data on a terminal is noise at best and control sequences at
    // worst: written there only when asked for twice, as compressors do.
    if (!rules.replace && is_terminal(STDOUT_FILENO)) {
      throw FileError(destination, "standard output is a terminal, and this is binary data: send it to a file "
                                   "or a program, or use -f to write it to the terminal anyway");
    }
    return;
  }
  if (!rules.source.empty() && same_file(rules.source, destination)) {
    throw FileError(destination, "is the source file itself; name another output");
  }
  struct stat status {};
  if (stat(destination.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) throw FileError(destination, "is a folder, not a file");
    if (S_ISREG(status.st_mode) && !rules.replace) throw DestinationExists(destination);
    return;
  }
  const std::string folder = folder_of(destination);
  if (stat(folder.c_str(), &status) != 0) {
    throw FileError(destination, "cannot be written: the folder " + folder + " does not exist");
  }
  if (!S_ISDIR(status.st_mode)) {
    throw FileError(destination, "cannot be written: " + folder + " is not a folder");
  }
}

OutputFile::OutputFile(std::string destination, OutputRules rules)
    : destination_(std::move(destination)), rules_(std::move(rules)) {
  check_destination(destination_, rules_);
  if (destination_ == kStandardStream) {
    fd_ = duplicate(STDOUT_FILENO);
    if (!fd_.valid()) throw FileError(destination_, "cannot write to standard output: " + system_reason(errno));
    return;
  }
  struct stat existing {};
  const bool exists = stat(destination_.c_str(), &existing) == 0;
  if (exists && is_special(existing)) {
    fd_ = open_file(destination_, O_WRONLY);
    if (!fd_.valid()) throw FileError(destination_, "cannot open for writing: " + system_reason(errno));
    return;
  }
  // Created and recorded in one step under the registry's lock, so that
  // abandon_all_outputs sees every temporary that exists.
  std::lock_guard<std::mutex> guard(registry().lock);
  if (registry().closed) throw FileError(destination_, "not written: the program is ending");
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    std::string name = temporary_name(destination_);
    // 0666 less the umask, as for any new file; a replaced file keeps its own
    // permissions.
    fd_ = open_file(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd_.valid()) {
      temporary_ = std::move(name);
      registry().temporaries.insert(temporary_);
      if (exists) set_permissions(fd_.get(), static_cast<unsigned>(existing.st_mode));
      return;
    }
    if (errno != EEXIST) {
      throw FileError(destination_, "cannot create a file in " + folder_of(destination_) + ": " +
                                        system_reason(errno));
    }
  }
  throw FileError(destination_, "cannot create a temporary file in " + folder_of(destination_));
}

OutputFile::~OutputFile() {
  if (!committed_) discard();
}

void OutputFile::discard() {
  fd_.reset();
  if (temporary_.empty()) return;
  std::lock_guard<std::mutex> guard(registry().lock);
  // Already removed when the outputs were abandoned.
  if (registry().temporaries.erase(temporary_) != 0) unlink(temporary_.c_str());
  temporary_.clear();
}

void OutputFile::write(std::span<const uint8_t> bytes) {
  if (!fd_.valid()) throw FileError(destination_, "cannot write: the file is closed");
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t piece = std::min(kWritePiece, bytes.size() - done);
    const int64_t n = write_some(fd_.get(), bytes.data() + done, piece);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(destination_, "cannot write: " + system_reason(errno));
    }
    if (n == 0) throw FileError(destination_, "cannot write: the device takes no more bytes");
    done += static_cast<size_t>(n);
  }
}

void OutputFile::commit() {
  if (!fd_.valid()) throw FileError(destination_, "cannot write: the file is closed");
  // No fsync: the rename is what keeps a failed or interrupted run from
  // leaving a partial file, and a flush per file would make a batch wait on
  // the disk (about 3 ms a file, much of a short sample's conversion). A
  // file system that journals renames (ext4 flushes a file renamed over
  // another) keeps that safe across a crash too.
  if (const int error = fd_.close(); error != 0) {
    throw FileError(destination_, "cannot write: " + system_reason(error));
  }
  if (temporary_.empty()) {
    committed_ = true;
    return;
  }
  if (!rules_.source.empty() && same_file(rules_.source, destination_)) {
    throw FileError(destination_, "is the source file itself; name another output");
  }
  // Under the lock: once the outputs are abandoned no rename happens, and
  // one under way completes before they are.
  std::lock_guard<std::mutex> guard(registry().lock);
  if (registry().closed) throw FileError(destination_, "not written: the program is ending");
  move_into_place(temporary_, destination_, rules_.replace);
  registry().temporaries.erase(temporary_);
  temporary_.clear();
  committed_ = true;
}

void abandon_all_outputs() {
  std::lock_guard<std::mutex> guard(registry().lock);
  registry().closed = true;
  for (const std::string& name : registry().temporaries) unlink(name.c_str());
  registry().temporaries.clear();
}

}  // namespace voxkiln::soundio
