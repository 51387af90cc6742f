// A small JSON writer for what the program prints for scripts (report,
// info, pdx list --json): keys and values appended in order, commas placed
// by the writer, one member per line indented by two spaces; numbers at 17
// significant digits (they read back as the same double), null for a
// number that is not finite, strings escaped with bytes that are not valid
// UTF-8 as U+FFFD.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "utf8.h"

namespace voxkiln::report {

class JsonWriter {
 public:
  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  void key(std::string_view name) {
    separate();
    string(name);
    text_ += ": ";
    after_key_ = true;
  }

  void number(double value) {
    separate();
    if (!std::isfinite(value)) {
      text_ += "null";
      return;
    }
    // 17 significant digits read back as the same double.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    text_ += buffer;
  }

  void integer(int64_t value) {
    separate();
    text_ += std::to_string(value);
  }

  void string_value(std::string_view value) {
    separate();
    string(value);
  }

  void boolean(bool value) {
    separate();
    text_ += value ? "true" : "false";
  }

  void null() {
    separate();
    text_ += "null";
  }

  std::string take() { return std::move(text_) + "\n"; }

 private:
  void open(char bracket) {
    separate();
    text_ += bracket;
    first_ = true;
    ++depth_;
  }

  void close(char bracket) {
    --depth_;
    if (!first_) newline();
    text_ += bracket;
    first_ = false;
  }

  // Before a value or key: a comma unless it is the first in its container,
  // nothing right after a key.
  void separate() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (depth_ == 0) return;
    if (!first_) text_ += ',';
    newline();
    first_ = false;
  }

  void newline() {
    text_ += '\n';
    text_.append(static_cast<size_t>(2 * depth_), ' ');
  }

  void string(std::string_view raw) {
    const std::string value = valid_utf8(raw);
    text_ += '"';
    for (const char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte == '"' || byte == '\\') {
        text_ += '\\';
        text_ += c;
      } else if (byte < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", byte);
        text_ += escape;
      } else {
        text_ += c;
      }
    }
    text_ += '"';
  }

  std::string text_;
  int depth_ = 0;
  bool first_ = true;
  bool after_key_ = false;
};

}  // namespace voxkiln::report
