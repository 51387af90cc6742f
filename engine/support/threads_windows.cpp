// Windows back end of the thread interface: threads started through the C
// runtime (_beginthreadex, so that its per-thread data is set up), an
// auto-reset event for the wake signal, and the process's affinity mask for
// the processor count. Every call used here exists on every 32-bit Windows.
#include <process.h>
#include <windows.h>

#include <new>

#include "support/threads.h"

namespace voxkiln {
namespace {

unsigned __stdcall thread_entry(void* self) {
  static_cast<const PlatformThread*>(self)->run();
  return 0;
}

HANDLE& handle_in(unsigned char* storage) { return *std::launder(reinterpret_cast<HANDLE*>(storage)); }

}  // namespace

int32_t usable_processors() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) return 1;
  int32_t count = 0;
  for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
  return count > 0 ? count : 1;
}

void yield_processor() { SwitchToThread(); }

// Windows spreads the threads of a process itself; no starting place is
// given.
int32_t current_processor() { return -1; }
void place_thread(int32_t, int32_t) {}

bool PlatformThread::start(Body body, void* argument) {
  static_assert(sizeof(HANDLE) <= sizeof handle_);
  body_ = body;
  argument_ = argument;
  const uintptr_t handle = _beginthreadex(nullptr, 0, thread_entry, this, 0, nullptr);
  new (handle_) HANDLE(reinterpret_cast<HANDLE>(handle));
  return handle != 0;
}

void PlatformThread::join() {
  HANDLE& handle = handle_in(handle_);
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
}

bool WakeSignal::open() {
  static_assert(sizeof(HANDLE) <= sizeof storage_);
  const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);  // auto-reset, not signalled
  new (storage_) HANDLE(event);
  return event != nullptr;
}

void WakeSignal::close() { CloseHandle(handle_in(storage_)); }

void WakeSignal::post() { SetEvent(handle_in(storage_)); }

void WakeSignal::wait_for(int32_t milliseconds) {
  WaitForSingleObject(handle_in(storage_), static_cast<DWORD>(milliseconds));
}

}  // namespace voxkiln
