#include "cli/pdx/shift_jis.h"

#include <windows.h>

#include <vector>

namespace voxkiln::cli {
namespace {

constexpr UINT kShiftJis = 932;

// Converts one character of one or two bytes to UTF-16; false when it is
// none.
bool convert_character(const char* bytes, int size, std::vector<wchar_t>& wide) {
  wchar_t units[2];
  const int made = MultiByteToWideChar(kShiftJis, MB_ERR_INVALID_CHARS, bytes, size, units, 2);
  if (made <= 0) return false;
  wide.insert(wide.end(), units, units + made);
  return true;
}

}  // namespace

// Character by character, so that a failure names its byte: a lead byte and
// the byte after it, or one byte.
ShiftJisResult convert_shift_jis(const std::string& bytes, std::string& utf8, size_t& at) {
  if (!IsValidCodePage(kShiftJis)) return ShiftJisResult::kNoConverter;
  std::vector<wchar_t> wide;
  wide.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const bool lead = IsDBCSLeadByteEx(kShiftJis, static_cast<BYTE>(bytes[i])) != 0;
    if (lead && i + 1 == bytes.size()) {
      at = i;
      return ShiftJisResult::kCutShort;
    }
    const int size = lead ? 2 : 1;
    if (!convert_character(bytes.data() + i, size, wide)) {
      at = i;
      return ShiftJisResult::kBadByte;
    }
    i += static_cast<size_t>(size);
  }
  utf8.clear();
  if (wide.empty()) return ShiftJisResult::kConverted;
  const int length = static_cast<int>(wide.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  utf8.resize(static_cast<size_t>(size));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), size, nullptr, nullptr);
  return ShiftJisResult::kConverted;
}

}  // namespace voxkiln::cli
