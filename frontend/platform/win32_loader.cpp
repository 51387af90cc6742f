// Windows back end of run-time library loading: LoadLibraryA, GetProcAddress
// and FreeLibrary.
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/win32_system.h"

namespace voxkilnwin::platform {

// The name is the engine's bare ASCII file name ("voxkiln.dll"), so the ANSI
// call finds it whatever the code page; the system searches the program's
// folder by its full wide-character name.
LibraryHandle OpenLibrary(const std::string& name, std::string& reason) {
  HMODULE library = LoadLibraryA(name.c_str());
  if (library == nullptr) reason = SystemReason(GetLastError());
  return reinterpret_cast<LibraryHandle>(library);
}

void* FindExport(LibraryHandle library, const char* name, std::string& reason) {
  if (library == nullptr) {
    reason = "no library loaded";
    return nullptr;
  }
  const FARPROC address = GetProcAddress(static_cast<HMODULE>(library), name);
  if (address == nullptr) {
    reason = std::string(name) + ": " + SystemReason(GetLastError());
    return nullptr;
  }
  return reinterpret_cast<void*>(address);
}

void CloseLibrary(LibraryHandle library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace voxkilnwin::platform
