// The hand-overs between the threaded pipeline's threads: counters that one
// thread raises and the others wait on. A waiting thread spins (a stage
// seldom waits longer than a stretch takes), then sleeps on a wake signal
// until a counter moves.
//
// Raising a counter is a plain release store: a locked instruction or a
// full fence there would hold the thread until every line it has just
// written had reached the others, once per stretch. Without the fence a
// raise can miss a thread that is just falling asleep, so a sleeping thread
// also looks again every millisecond; that only happens when the pipeline has
// already been idle for tens of microseconds.
#pragma once

#include <atomic>
#include <cstdint>

#include "pipeline/engine_state.h"
#include "support/threads.h"

namespace voxkiln {

// A counter on a cache line of its own, so that raising one does not disturb
// the threads polling another.
struct alignas(64) HandOverCounter {
  std::atomic<int32_t> value{0};

  // What the raising thread wrote before the raise is seen by a thread that
  // reads the raised value here.
  int32_t load() const { return value.load(std::memory_order_acquire); }
};

class HandOvers {
 public:
  // Sets up the wake signals of `threads` threads; false if the system could
  // not (nothing is then left open).
  bool open(int32_t threads) {
    for (threads_ = 0; threads_ < threads; ++threads_) {
      if (!sleepers_[threads_].signal.open()) {
        close();
        return false;
      }
    }
    return true;
  }

  void close() {
    for (int32_t t = 0; t < threads_; ++t) sleepers_[t].signal.close();
    threads_ = 0;
  }

  // Raises `counter` to `value` and wakes the threads that sleep, each of
  // which looks again at what it waits for.
  void publish(HandOverCounter& counter, int32_t value) {
    counter.value.store(value, std::memory_order_release);
    for (int32_t t = 0; t < threads_; ++t) {
      if (sleepers_[t].asleep.load(std::memory_order_relaxed)) sleepers_[t].signal.post();
    }
  }

  // Returns once ready() holds, on thread `me`; ready() reads counters with
  // HandOverCounter::load.
  template <class Ready>
  void wait(int32_t me, Ready ready) {
    for (int32_t i = 0; i < kSpinPauses; ++i) {
      if (ready()) return;
      spin_pause();
    }
    Sleeper& sleeper = sleepers_[me];
    sleeper.asleep.store(true);
    while (!ready()) sleeper.signal.wait_for(kSleepMilliseconds);
    sleeper.asleep.store(false, std::memory_order_relaxed);
  }

 private:
  // About 30 to 80 microseconds of spinning, depending on the processor's
  // pause.
  static constexpr int32_t kSpinPauses = 2048;
  static constexpr int32_t kSleepMilliseconds = 1;

  struct alignas(64) Sleeper {
    std::atomic<bool> asleep{false};
    WakeSignal signal;
  };

  Sleeper sleepers_[kMaxPipelineThreads];
  int32_t threads_ = 0;
};

}  // namespace voxkiln
