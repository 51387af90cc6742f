// The program's two streams: results on standard output, messages and the
// progress line on standard error. Every write goes through here, under one
// lock, so that a message never lands in the middle of the progress line
// and the parallel jobs' lines never interleave.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "soundio/soundio_error.h"

namespace voxkiln::cli {

inline constexpr std::string_view kProgramName = "voxkiln";

// "voxkiln: FILE: reason".
std::string file_message(std::string_view file, std::string_view reason);
// "voxkiln: FILE: reason" of a file's error; for an output that exists
// already, with the option that replaces it.
std::string file_message(const soundio::FileError& error);

// "1 file", "3 files": a count and the word that goes with it.
std::string plural(int64_t count, const char* one, const char* many);

class Console {
 public:
  static Console& get();

  // A line on standard error ("voxkiln: ..."), the progress line cleared
  // before it and drawn again after it; control characters in it (but line
  // breaks and tabs) are shown as \xHH.
  void error(std::string_view line);
  // Text on standard output, as it is. A failed write is remembered for
  // finish_out.
  void out(std::string_view text);
  // Flushes standard output (this class's writes and std::cout's) and
  // returns the errno of the first write to it that failed, or 0.
  int finish_out();
  // Replaces the progress line; only on a terminal, where it is one line
  // rewritten in place.
  void progress(std::string_view line);
  void clear_progress();

  // Whether standard error is a terminal (decided once).
  bool error_is_terminal() const { return error_is_terminal_; }

 private:
  Console();
  bool error_is_terminal_;
  int out_error_ = 0;
  bool progress_shown_ = false;
  std::string progress_line_;
};

}  // namespace voxkiln::cli
