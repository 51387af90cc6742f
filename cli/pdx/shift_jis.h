// Shift-JIS (code page 932) to UTF-8 through the system's converter: iconv
// on POSIX systems (shift_jis_iconv.cpp), Windows' own code page 932
// (shift_jis_windows.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace voxkiln::cli {

enum class ShiftJisResult {
  kConverted,
  kNoConverter,  // the system cannot convert Shift-JIS
  kBadByte,      // the byte at `at` starts no Shift-JIS character
  kCutShort,     // the text ends within a character
};

// Converts bytes into utf8; on failure `at` is the offset of the first byte
// that could not be converted.
ShiftJisResult convert_shift_jis(const std::string& bytes, std::string& utf8, size_t& at);

}  // namespace voxkiln::cli
