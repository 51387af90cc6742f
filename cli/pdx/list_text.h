// The text of a PDX list in the encoding it was written in: UTF-8, or
// Shift-JIS as lists written on the X68000 are (its Windows form, code page
// 932, where the byte 0x5C alone is '\'). The list is converted to UTF-8
// before it is parsed, so that a Shift-JIS character whose second byte is
// 0x5C stays one character and is not taken for a folder separator, and so
// that names are looked up and shown in UTF-8.
#pragma once

#include <string>
#include <string_view>

// The command-line parser (CLI11), declared only: its header costs every
// file that includes it seconds to compile.
namespace CLI {
class App;
}  // namespace CLI

namespace voxkiln::cli {

enum class ListEncoding { kAuto, kUtf8, kShiftJis };

struct ListEncodingOption {
  std::string name = "auto";  // as given to --encoding
  ListEncoding encoding() const;
};

// Adds --encoding auto|utf-8|shift-jis to command.
void add_list_encoding_option(CLI::App& command, ListEncodingOption& option);

// Whether text is valid UTF-8 (no overlong forms, no surrogates, nothing
// beyond U+10FFFF).
bool is_utf8(std::string_view text);

// bytes as UTF-8: as they are when they are UTF-8 (kAuto and kUtf8), else
// converted from Shift-JIS (kAuto and kShiftJis). Throws soundio::FileError
// naming "path:line" for bytes that are not text in the encoding.
std::string list_text_as_utf8(std::string bytes, ListEncoding encoding, const std::string& path);

}  // namespace voxkiln::cli
