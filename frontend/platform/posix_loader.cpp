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
  // The program's own folder first, by full path, whatever run path the
  // program was linked with; then the bare name through the system's search
  // (run path, LD_LIBRARY_PATH, the system folders), which finds lib/ beside
  // bin/ once installed. A library beside the program that cannot be loaded
  // is reported, not passed over for another one elsewhere.
  const std::string folder = ProgramFolder();
  if (!folder.empty()) {
    const std::string beside = folder + file_name;
    if (access(beside.c_str(), F_OK) == 0) {
      void* library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (library == nullptr) reason = LoaderReason();
      return library;
    }
  }
  void* library = dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) reason = LoaderReason();
  return library;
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
