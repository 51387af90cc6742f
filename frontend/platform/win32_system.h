// Helpers shared by the Windows back end: text between the program's UTF-8
// and the system's UTF-16, the system's text for an error code, and the limit
// on one ReadFile or WriteFile request.
#ifndef VOXKILNWIN_PLATFORM_WIN32_SYSTEM_H
#define VOXKILNWIN_PLATFORM_WIN32_SYSTEM_H

#include <windows.h>

#include <cstdint>
#include <string>

#include "sysutils/utf16.h"

namespace voxkilnwin::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 code units");

// ReadFile and WriteFile take a 32-bit count; larger transfers are split.
constexpr int64_t kMaxTransferBytes = int64_t{1} << 30;

// UTF-8 text (a name as the program holds it) for a wide-character call.
inline std::wstring Wide(const std::string& text) {
  const std::u16string wide = sysutils::Utf16FromUtf8(text);
  return std::wstring(wide.begin(), wide.end());
}

// Wide text from the system (length units at text) as UTF-8.
inline std::string Utf8(const wchar_t* text, size_t length) {
  return sysutils::Utf8FromUtf16(std::u16string(text, text + length));
}

// The system's message for error (GetLastError), such as "The system cannot
// find the file specified.", without its line break; the number when the
// system has no text for it.
inline std::string SystemReason(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason;
  if (length != 0 && text != nullptr) reason = Utf8(text, length);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "system error " + std::to_string(error);
  return reason;
}

}  // namespace voxkilnwin::platform

#endif  // VOXKILNWIN_PLATFORM_WIN32_SYSTEM_H
