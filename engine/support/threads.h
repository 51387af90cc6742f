// The platform's threads behind one small interface, for the pipeline's
// workers: POSIX threads, or the Win32 threads of Windows (the MinGW thread
// model the Windows build uses has no std::thread).
//
// Nothing here allocates memory: the handles live in the objects, and the
// system provides each thread's stack when it starts and takes it back when
// the thread is joined.
#pragma once

#include <cstdint>

#include "support/simd.h"

namespace voxkiln {

// The processors this process may run on (its affinity mask where the
// platform has one), at least 1.
int32_t usable_processors();

// A hint to the processor inside a spin-wait loop.
inline void spin_pause() {
#if VOXKILN_SSE2
  _mm_pause();
#endif
}

// Gives the rest of the calling thread's time slice to another thread.
void yield_processor();

// The processor the calling thread runs on, or -1 where the platform does
// not say.
int32_t current_processor();

// Moves the calling thread onto the `index`-th processor this process may
// run on, counted on from processor `base` (as current_processor() gave
// it), then lets it run on any of them again: a starting place, not a
// binding. Threads started together then begin on processors of their own
// instead of waiting for the system to spread them. Does nothing where the
// platform cannot, when base is -1, or when there are no more than `index`
// processors.
void place_thread(int32_t base, int32_t index);

// One thread running body(argument). start and join pair up; an object that
// was started must be joined before it goes away.
class PlatformThread {
 public:
  using Body = void (*)(void* argument);

  // Starts the thread; false if the system could not, and then nothing runs.
  bool start(Body body, void* argument);
  // Waits until the thread's body has returned.
  void join();

  // The trampoline the platform calls; runs body(argument).
  void run() const { body_(argument_); }

 private:
  alignas(8) unsigned char handle_[16];  // pthread_t or HANDLE
  Body body_ = nullptr;
  void* argument_ = nullptr;
};

// A binary semaphore: wait_for() returns once post() has been called since
// the previous wait_for() returned (at once if it already has), or once
// `milliseconds` have passed. open and close pair up, like start and join.
class WakeSignal {
 public:
  // Sets the signal up, not posted; false if the system could not.
  bool open();
  void close();
  void post();
  void wait_for(int32_t milliseconds);

 private:
  alignas(8) unsigned char storage_[128];  // mutex, condition and flag, or an event HANDLE
};

}  // namespace voxkiln
