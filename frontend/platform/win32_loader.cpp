// Windows back end of run-time library loading: LoadLibraryA, GetProcAddress
// and FreeLibrary.
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/win32_system.h"

namespace voxkilnwin::platform {

namespace {

// The folder of the running program's file with its closing backslash, as
// wide characters (any name, whatever the code page); empty when it cannot
// be told.
std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return {};  // longer than any Windows path
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace

// By full path beside the program: a bare name would also search the
// system's folders, the working folder and PATH. With the altered search
// path, what the library itself needs is looked for from its own folder.
LibraryHandle OpenLibrary(const std::string& name, std::string& reason) {
  const std::wstring folder = ProgramFolder();
  if (folder.empty()) {
    reason = name + ": the program's own folder cannot be told";
    return nullptr;
  }
  const std::wstring path = folder + Wide(name);
  HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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
