// Windows back end of the library's entry point: DllMain records the DLL's
// own module handle when the DLL is attached to the process and again for
// every thread attached later, and reports success for every reason.
#include <windows.h>

#include "api/module_entry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) {
    voxkiln::record_module_handle(instance);
  }
  return TRUE;
}
