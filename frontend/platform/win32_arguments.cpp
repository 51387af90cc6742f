// Windows back end of the command line. The C runtime's argv is in the ANSI
// code page, where a name it cannot spell arrives as question marks; the
// process's UTF-16 command line has every name as it was typed.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32_system.h"

namespace voxkilnwin::platform {

std::vector<std::string> CommandLineArguments(int, char**) {
  int count = 0;
  // The system's rules, which the C runtime's own splitting follows: spaces
  // separate, double quotes group, backslashes are literal except before a
  // double quote. No wildcards are expanded.
  wchar_t** parts = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (parts == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8(parts[i], std::wcslen(parts[i])));
  LocalFree(parts);
  return arguments;
}

}  // namespace voxkilnwin::platform
