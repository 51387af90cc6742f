// Helpers shared by the Windows back end: the system's text for an error
// code, and the limit on one ReadFile or WriteFile request.
#ifndef VOXKILNWIN_PLATFORM_WIN32_SYSTEM_H
#define VOXKILNWIN_PLATFORM_WIN32_SYSTEM_H

#include <windows.h>

#include <cstdint>
#include <string>

namespace voxkilnwin::platform {

// ReadFile and WriteFile take a 32-bit count; larger transfers are split.
constexpr int64_t kMaxTransferBytes = int64_t{1} << 30;

// The system's message for error (GetLastError), such as "The system cannot
// find the file specified.", without its line break; the number when the
// system has no text for it.
inline std::string SystemReason(DWORD error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason;
  if (length != 0 && text != nullptr) reason.assign(text, length);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "system error " + std::to_string(error);
  return reason;
}

}  // namespace voxkilnwin::platform

#endif  // VOXKILNWIN_PLATFORM_WIN32_SYSTEM_H
