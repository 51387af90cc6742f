// POSIX back end of run-time library loading.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/platform.h"

namespace voxkilnwin::platform {
namespace {

// The POSIX file name of a library known by its Windows name: "voxkiln.dll"
// becomes "libvoxkiln.so".
std::string PosixLibraryFileName(const std::string& windows_name) {
  std::string stem = windows_name;
  const std::string suffix = ".dll";
  if (stem.size() > suffix.size()) {
    std::string tail = stem.substr(stem.size() - suffix.size());
    for (char& c : tail) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    if (tail == suffix) stem.resize(stem.size() - suffix.size());
  }
  return "lib" + stem + ".so";
}

// The folder the running program's file is in, empty when it cannot be told.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<size_t>(length));
  const size_t slash = program.find_last_of('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

std::string LoaderReason() {
  const char* reason = dlerror();
  return reason != nullptr ? reason : "unknown loader error";
}

}  // namespace

LibraryHandle OpenLibrary(const std::string& name, std::string& reason) {
  const std::string file_name = PosixLibraryFileName(name);
  // By full path only, never by bare name: a bare name would go through the
  // system's search (LD_LIBRARY_PATH, the system folders, an empty run-path
  // entry meaning the working folder) and could load an unrelated library.
  // Beside the program first (the build tree), then the package's library
  // folder beside bin/ (an installed tree). A library found that cannot be
  // loaded is reported, not passed over for the next place.
  const std::string folder = ProgramFolder();
  if (folder.empty()) {
    reason = file_name + ": the program's own folder cannot be told";
    return nullptr;
  }
  const std::string places[] = {folder + file_name, folder + VOXKILNWIN_BIN_TO_LIB "/" + file_name};
  for (const std::string& place : places) {
    if (access(place.c_str(), F_OK) != 0) continue;
    void* library = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) reason = LoaderReason();
    return library;
  }
  reason = file_name + " is neither in " + folder + " nor in " + folder + VOXKILNWIN_BIN_TO_LIB;
  return nullptr;
}

void* FindExport(LibraryHandle library, const char* name, std::string& reason) {
  if (library == nullptr) {
    reason = "no library loaded";
    return nullptr;
  }
  dlerror();
  void* address = dlsym(library, name);
  if (address == nullptr) reason = LoaderReason();
  return address;
}

void CloseLibrary(LibraryHandle library) {
  if (library != nullptr) dlclose(library);
}

}  // namespace voxkilnwin::platform
