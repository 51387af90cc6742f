// Text helpers of the front end's framework, the same on every platform.
// They work on bytes: the program's text is UTF-8 on Windows (arguments
// arrive so, utf16.h) and the system's bytes elsewhere, and no byte of a
// multi-byte UTF-8 character is an ASCII dot, slash, backslash or colon.
#ifndef VOXKILNWIN_SYSUTILS_SYSUTILS_H
#define VOXKILNWIN_SYSUTILS_SYSUTILS_H

#include <cstdint>
#include <string>

namespace voxkilnwin::sysutils {

// The signed 32-bit value of text written in decimal, with an optional sign
// ("15625", "-256", "+7"). Any other text (empty, spaces, other characters,
// a value outside -2147483648..2147483647) gives default_value.
int32_t StrToIntDef(const std::string& text, int32_t default_value);

// The extension of a file name: from its last dot after the last path
// separator (and, on Windows, drive colon), dot included; empty when there is
// none. "a/b.WAV" gives ".WAV", "a.b/c" gives "".
std::string ExtractFileExt(const std::string& file_name);

// text with the ASCII letters A-Z lower-cased; other bytes unchanged.
std::string LowerCase(const std::string& text);

}  // namespace voxkilnwin::sysutils

#endif  // VOXKILNWIN_SYSUTILS_SYSUTILS_H
