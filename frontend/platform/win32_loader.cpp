// Windows back end of run-time library loading: LoadLibraryA, GetProcAddress
// and FreeLibrary.
#include <windows.h>

#include <string>

#include "platform.h"
#include "win32_system.h"

namespace voxkilnwin::platform {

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
