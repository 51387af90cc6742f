// POSIX back end of the thread interface: pthreads, a mutex and condition
// variable for the wake signal, and the scheduler's affinity mask for the
// processor count.
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <new>

#include "support/threads.h"

namespace voxkiln {
namespace {

struct SignalState {
  pthread_mutex_t mutex;
  pthread_cond_t condition;
  bool posted;
};

void* thread_entry(void* self) {
  static_cast<const PlatformThread*>(self)->run();
  return nullptr;
}

}  // namespace

int32_t usable_processors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
  }
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int32_t>(online < 1024 ? online : 1024) : 1;
}

void yield_processor() { sched_yield(); }

int32_t current_processor() {
#if defined(__linux__)
  return sched_getcpu();
#else
  return -1;
#endif
}

void place_thread(int32_t base, int32_t index) {
#if defined(__linux__)
  if (base < 0 || index <= 0) return;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) <= index) return;
  // The allowed processors in a ring from base on; the index-th of them.
  int target = -1;
  int seen = 0;
  for (int step = 0; step < CPU_SETSIZE && target < 0; ++step) {
    const int cpu = (base + step) % CPU_SETSIZE;
    if (CPU_ISSET(cpu, &allowed) && seen++ == index) target = cpu;
  }
  if (target < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(target, &one);
  // Setting the one processor moves the thread there; widening the mask
  // again leaves it where it is until the system has a reason to move it.
  if (sched_setaffinity(0, sizeof one, &one) == 0) sched_setaffinity(0, sizeof allowed, &allowed);
#else
  (void)base;
  (void)index;
#endif
}

bool PlatformThread::start(Body body, void* argument) {
  static_assert(sizeof(pthread_t) <= sizeof handle_);
  body_ = body;
  argument_ = argument;
  pthread_t* const handle = new (handle_) pthread_t;
  return pthread_create(handle, nullptr, thread_entry, this) == 0;
}

void PlatformThread::join() { pthread_join(*std::launder(reinterpret_cast<pthread_t*>(handle_)), nullptr); }

bool WakeSignal::open() {
  static_assert(sizeof(SignalState) <= sizeof storage_ && alignof(SignalState) <= 8);
  SignalState* const state = new (storage_) SignalState;
  state->posted = false;
  if (pthread_mutex_init(&state->mutex, nullptr) != 0) return false;
  // Timed waits count on the monotonic clock, which a change of the date
  // does not move.
  pthread_condattr_t attributes;
  bool made = pthread_condattr_init(&attributes) == 0;
  if (made) {
    made = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0 &&
           pthread_cond_init(&state->condition, &attributes) == 0;
    pthread_condattr_destroy(&attributes);
  }
  if (!made) pthread_mutex_destroy(&state->mutex);
  return made;
}

void WakeSignal::close() {
  SignalState* const state = std::launder(reinterpret_cast<SignalState*>(storage_));
  pthread_cond_destroy(&state->condition);
  pthread_mutex_destroy(&state->mutex);
}

void WakeSignal::post() {
  SignalState* const state = std::launder(reinterpret_cast<SignalState*>(storage_));
  pthread_mutex_lock(&state->mutex);
  state->posted = true;
  pthread_cond_signal(&state->condition);
  pthread_mutex_unlock(&state->mutex);
}

void WakeSignal::wait_for(int32_t milliseconds) {
  SignalState* const state = std::launder(reinterpret_cast<SignalState*>(storage_));
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  deadline.tv_sec += milliseconds / 1000 + deadline.tv_nsec / 1000000000L;
  deadline.tv_nsec %= 1000000000L;
  pthread_mutex_lock(&state->mutex);
  while (!state->posted) {
    if (pthread_cond_timedwait(&state->condition, &state->mutex, &deadline) != 0) break;  // timed out
  }
  state->posted = false;
  pthread_mutex_unlock(&state->mutex);
}

}  // namespace voxkiln
