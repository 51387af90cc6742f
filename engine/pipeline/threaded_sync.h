// The hand-overs between the threaded pipeline's threads: counters that one
// thread raises and the others wait on. A waiting thread spins for up to a
// millisecond, then sleeps on a wake signal until a counter moves. A stage
// seldom waits longer than a few stretches take (tens of microseconds), but
// waking a sleeper takes about as long again, and the stages behind it then
// wait longer still: with a spin of some tens of microseconds the threads
// fell asleep one after the other and four threads ran slower than one.
// After the first 50 microseconds the spin gives its processor away between
// looks: when the system has put two of the threads on one processor (other
// programs hold the rest), the one waited on then runs instead of the whole
// slice going to the spin.
//
// A thread that falls asleep first says so and then looks at the counters
// once more; a raising thread first raises and then looks whether anyone is
// asleep. Both sides are sequentially consistent, so at least one of them
// sees the other: either the sleeper sees the raise and does not sleep, or
// the raiser sees the sleeper and wakes it. (With a plain release store the
// raise and the look could pass each other in the store buffer; the thread
// would then sleep through the raise until its time-out, a millisecond in
// which the whole pipeline stalls behind it.) The one locked instruction per
// raise costs some tens of cycles against a stretch's microseconds. The
// time-out stays as a second line of defence.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "pipeline/engine_state.h"
#include "support/threads.h"

namespace voxkiln {

// A counter on a cache line of its own, so that raising one does not disturb
// the threads polling another.
struct alignas(64) HandOverCounter {
  std::atomic<int32_t> value{0};

  // What the raising thread wrote before the raise is seen by a thread that
  // reads the raised value here; sequentially consistent, for the check a
  // thread makes after it has said it is falling asleep.
  int32_t load() const { return value.load(std::memory_order_seq_cst); }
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
    counter.value.store(value, std::memory_order_seq_cst);
    for (int32_t t = 0; t < threads_; ++t) {
      if (sleepers_[t].asleep.load(std::memory_order_seq_cst)) sleepers_[t].signal.post();
    }
  }

  // Returns once ready() holds, on thread `me`; ready() reads counters with
  // HandOverCounter::load.
  template <class Ready>
  void wait(int32_t me, Ready ready) {
    if (ready()) return;
    const auto start = std::chrono::steady_clock::now();
    for (auto now = start; now - start < kSpinTime; now = std::chrono::steady_clock::now()) {
      for (int32_t i = 0; i < kPausesBetweenClockReads; ++i) {
        if (ready()) return;
        spin_pause();
      }
      if (now - start >= kPauseOnlyTime) yield_processor();
    }
    Sleeper& sleeper = sleepers_[me];
    sleeper.asleep.store(true, std::memory_order_seq_cst);
    while (!ready()) sleeper.signal.wait_for(kSleepMilliseconds);
    sleeper.asleep.store(false, std::memory_order_relaxed);
  }

 private:
  static constexpr std::chrono::microseconds kSpinTime{1000};
  static constexpr std::chrono::microseconds kPauseOnlyTime{50};
  // A pause takes from a few to some tens of nanoseconds, depending on the
  // processor.
  static constexpr int32_t kPausesBetweenClockReads = 64;
  static constexpr int32_t kSleepMilliseconds = 1;

  struct alignas(64) Sleeper {
    std::atomic<bool> asleep{false};
    WakeSignal signal;
  };

  Sleeper sleepers_[kMaxPipelineThreads];
  int32_t threads_ = 0;
};

}  // namespace voxkiln
