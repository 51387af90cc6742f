// Small file helpers shared by the readers and the output file: a
// descriptor that closes itself, and the system's reason for an error.
#pragma once

#include <string>

namespace voxkiln::soundio {

// The system's text for an errno value ("No such file or directory").
std::string system_reason(int error);

// An open file descriptor, closed when the object goes.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset();
  // Closes now and returns 0, or the errno of a failed close (which may
  // report a write that failed late, as on a network file system).
  int close();

 private:
  int fd_ = -1;
};

// The name that stands for standard input as an input and for standard
// output as an output, as in sox and ffmpeg.
inline constexpr const char* kStandardStream = "-";

// Opens path for reading ("-": a descriptor of standard input); a folder or
// a file that cannot be opened throws a FileError naming path.
FileDescriptor open_for_reading(const std::string& path);

}  // namespace voxkiln::soundio
