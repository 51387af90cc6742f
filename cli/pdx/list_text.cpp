/*
 * Turns a list's raw bytes into UTF-8, or throws an error that, for bytes it cannot read, gives
 * their line and column. Unless Shift-JIS is asked for, the bytes are first scanned as UTF-8 and
 * returned unchanged when they pass. In auto mode a failed scan is no error but the sign to try
 * the Shift-JIS converter.
 */
#include "cli/pdx/list_text.h"

#include <cstdint>
#include <cstdio>

#include <CLI/CLI.hpp>

#include "cli/option_checks.h"
#include "cli/pdx/shift_jis.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

// The line and column (both from 1) of the byte at `offset`.
std::string position(std::string_view text, size_t offset) {
  // The column counts bytes, not characters: offset 4 in "ab\ncd" gives "2:2". offset may equal
  // the text's size but not exceed it.
  size_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') ++line, line_start = i + 1;
  }
  return std::to_string(line) + ":" + std::to_string(offset - line_start + 1);
}

// Where the first byte that is not UTF-8 lies, or npos.
size_t first_non_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](size_t at) { return static_cast<uint8_t>(text[at]); };
    const uint8_t lead = byte(i);
    size_t length = 0;
    uint32_t min = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      // min is the smallest code point that needs this length; a smaller result is an overlong
      // form, as C0 80 is for 0.
      length = 2, min = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, min = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, min = 0x10000, code = lead & 0x07;
    } else {
      // A continuation byte with no lead before it, or 0xF8 and above.
      return i;
    }
    // Must precede the loop, which would otherwise read past the end of a character cut short.
    if (i + length > text.size()) return i;
    for (size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return i;
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
    i += length;
  }
  return std::string_view::npos;
}

std::string hex_byte(char c) {
  char text[8];
  // Through uint8_t first: where char is signed, 0x83 would widen to 0xFFFFFF83.
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(static_cast<uint8_t>(c)));
  return text;
}

// Shift-JIS (code page 932) to UTF-8 through the system's converter.
std::string shift_jis_to_utf8(const std::string& bytes, const std::string& path) {
  std::string utf8;
  size_t at = 0;
  // On failure, at holds the offset of the offending bytes, which the messages turn into a
  // position.
  switch (convert_shift_jis(bytes, utf8, at)) {
    case ShiftJisResult::kConverted:
      return utf8;
    case ShiftJisResult::kNoConverter:
      throw soundio::FileError(path, "is not UTF-8, and the system has no Shift-JIS (CP932) converter to read it with");
    case ShiftJisResult::kCutShort:
      throw soundio::FileError(path + ":" + position(bytes, at),
                               "neither UTF-8 nor Shift-JIS text: a Shift-JIS character cut short at the end");
    case ShiftJisResult::kBadByte:
      break;
  }
  throw soundio::FileError(path + ":" + position(bytes, at),
                           "neither UTF-8 nor Shift-JIS text: byte " + hex_byte(bytes[at]) + " is no Shift-JIS character");
}

}  // namespace

ListEncoding ListEncodingOption::encoding() const {
  if (name == "utf-8") return ListEncoding::kUtf8;
  if (name == "shift-jis") return ListEncoding::kShiftJis;
  // The option's check admits three names, so this is "auto".
  return ListEncoding::kAuto;
}

// The parser writes into option.name, so option must outlive the parse.
void add_list_encoding_option(CLI::App& command, ListEncodingOption& option) {
  command
      .add_option("--encoding", option.name,
                  "The list's text: utf-8, shift-jis (as lists written on the X68000), or auto: "
                  "UTF-8 when it is valid UTF-8, else Shift-JIS")
      ->type_name("ENCODING")
      ->capture_default_str()
      ->check(one_of({"auto", "utf-8", "shift-jis"}, "an encoding"));
}

bool is_utf8(std::string_view text) { return first_non_utf8(text) == std::string_view::npos; }

std::string list_text_as_utf8(std::string bytes, ListEncoding encoding, const std::string& path) {
  if (encoding != ListEncoding::kShiftJis) {
    const size_t bad = first_non_utf8(bytes);
    // Plain ASCII and an empty list end here too. A list starting with byte 0x83 does not: auto
    // goes on to convert it, utf-8 refuses it at 1:1.
    if (bad == std::string::npos) return bytes;
    if (encoding == ListEncoding::kUtf8) {
      throw soundio::FileError(path + ":" + position(bytes, bad),
                               "not UTF-8 text: byte " + hex_byte(bytes[bad]) + " (try --encoding shift-jis)");
    }
  }
  return shift_jis_to_utf8(bytes, path);
}

}  // namespace voxkiln::cli
