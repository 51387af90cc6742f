#include "cli/batch/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "soundio/system.h"

namespace voxkiln::cli {
namespace {

std::mutex& console_lock() {
  static std::mutex lock;
  return lock;
}

// Carriage return and "erase to end of line": the terminal's cursor goes
// back to the start of the progress line and the line is blanked.
constexpr std::string_view kEraseLine = "\r\033[K";

// A message as the terminal gets it: control characters other than line
// breaks and tabs (an escape sequence in a file's name, say) shown as \xHH,
// so that no name can move the cursor, change colours or retitle the window.
std::string escaped(std::string_view line) {
  std::string text;
  text.reserve(line.size());
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte != 0x7F) || c == '\n' || c == '\t') {
      text += c;
      continue;
    }
    constexpr char kDigits[] = "0123456789abcdef";
    text += "\\x";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

void write_error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string plural(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string file_message(std::string_view file, std::string_view reason) {
  std::string line(kProgramName);
  line += ": ";
  line += file;
  line += ": ";
  line += reason;
  return line;
}

std::string file_message(const soundio::FileError& error) {
  std::string reason = error.reason();
  if (dynamic_cast<const soundio::DestinationExists*>(&error) != nullptr) reason += "; use -f to replace it";
  return file_message(error.file(), reason);
}

Console& Console::get() {
  static Console console;
  return console;
}

Console::Console() : error_is_terminal_(soundio::is_terminal(STDERR_FILENO)) { soundio::show_utf8_on_terminal(); }

void Console::error(std::string_view line) {
  std::lock_guard<std::mutex> guard(console_lock());
  std::string text;
  if (progress_shown_) text += kEraseLine;
  text += escaped(line);
  text += '\n';
  if (progress_shown_) text += progress_line_;
  write_error(text);
}

void Console::out(std::string_view text) {
  std::lock_guard<std::mutex> guard(console_lock());
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (!written && out_error_ == 0) out_error_ = errno != 0 ? errno : EIO;
}

int Console::finish_out() {
  std::lock_guard<std::mutex> guard(console_lock());
  errno = 0;
  const bool written = std::cout.flush() && std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && !std::cout.fail();
  if (!written && out_error_ == 0) out_error_ = errno != 0 ? errno : EIO;
  return out_error_;
}

void Console::progress(std::string_view line) {
  if (!error_is_terminal_) return;
  std::lock_guard<std::mutex> guard(console_lock());
  progress_line_ = line;
  progress_shown_ = true;
  std::string text(kEraseLine);
  text += escaped(line);
  write_error(text);
}

void Console::clear_progress() {
  std::lock_guard<std::mutex> guard(console_lock());
  if (!progress_shown_) return;
  progress_shown_ = false;
  progress_line_.clear();
  write_error(kEraseLine);
}

}  // namespace voxkiln::cli
