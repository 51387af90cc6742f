// The errors of reading and writing files: each names the file it concerns
// and says what is wrong with it, so that a caller can print
// "FILE: what went wrong" without knowing where it arose.
#pragma once

#include <stdexcept>
#include <string>

namespace voxkiln::soundio {

class FileError : public std::runtime_error {
 public:
  FileError(std::string file, const std::string& reason)
      : std::runtime_error(reason), file_(std::move(file)) {}

  // The file as the caller named it.
  const std::string& file() const { return file_; }
  // What is wrong, without the file name: what() gives the same text.
  std::string reason() const { return what(); }

 private:
  std::string file_;
};

// An output that exists and may not be replaced; a front end may add how its
// user allows the replacement.
class DestinationExists : public FileError {
 public:
  explicit DestinationExists(std::string file) : FileError(std::move(file), "exists already") {}
};

// A sound file that ends before the length its container states; a front
// end may add how its user reads what it holds all the same.
class Truncated : public FileError {
 public:
  using FileError::FileError;
};

}  // namespace voxkiln::soundio
