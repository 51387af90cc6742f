// POSIX back end of the library's entry point: a load-time initialiser that
// records the base address of the loaded library as its module handle.
#include <dlfcn.h>

#include "api/module_entry.h"

namespace {
__attribute__((constructor)) void on_library_load() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&on_library_load), &info) != 0) {
    voxkiln::record_module_handle(info.dli_fbase);
  }
}
}  // namespace
