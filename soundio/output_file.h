// An output written so that no one ever sees half of it: the bytes go to a
// temporary file beside the destination, which is moved into place only once
// everything is written. A failure or an exception before that
// leaves the destination as it was (absent, or the old file).
// Even an interrupt that ends the program in the middle of a write leaves no
// partial file: see abandon_all_outputs.
//
// A destination that exists and is no regular file (a device such as
// /dev/null, a named pipe) is written into directly: it cannot be replaced,
// only fed; so is standard output, named "-" (kStandardStream).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "soundio/posix_file.h"

namespace voxkiln::soundio {

struct OutputRules {
  // An existing regular file at the destination may be replaced.
  bool replace = false;
  // A file the output must never be, compared by device and inode (the
  // source it is made from); empty for none.
  std::string source;
};

// Throws a FileError naming destination when it cannot be written under the
// rules: it is a folder, its folder does not exist, it exists and may not be
// replaced, or it is the source; standard output ("-") when it is a terminal
// and the rules do not allow replacing. Lets a caller refuse before doing any work;
// OutputFile checks again.
void check_destination(const std::string& destination, const OutputRules& rules);

// Removes the temporary of every OutputFile not yet committed, and from then
// on refuses to create or commit any: for a program that is about to end on
// an interrupt while other threads may still be writing. A commit either
// happened before (its file is complete) or never will.
void abandon_all_outputs();

class OutputFile {
 public:
  // Checks the destination and creates the temporary beside it (or opens a
  // device or pipe for writing). Throws a FileError naming destination.
  OutputFile(std::string destination, OutputRules rules);
  // Removes the temporary unless commit succeeded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends bytes. Throws a FileError naming the destination (a full disk,
  // an I/O error).
  void write(std::span<const uint8_t> bytes);

  // Closes the file and moves the temporary to the destination: replacing an existing file only when the rules allow it,
  // and atomically in both cases. Throws a FileError naming the destination
  // (the destination appeared meanwhile and may not be replaced, a write
  // reported late, outputs abandoned), the temporary then being removed.
  void commit();

  const std::string& destination() const { return destination_; }
  // The temporary's name; empty when writing straight into a device or pipe.
  const std::string& temporary() const { return temporary_; }

 private:
  void discard();

  std::string destination_;
  OutputRules rules_;
  std::string temporary_;
  FileDescriptor fd_;
  bool committed_ = false;
};

}  // namespace voxkiln::soundio
