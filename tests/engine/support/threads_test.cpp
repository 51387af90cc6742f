// Where place_thread leaves a thread: on the processor it was asked for,
// counted on from the base among the ones this process may use, and free to
// run on all of them again afterwards (a starting place, not a binding).
#include "support/threads.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>

#include <vector>

namespace {

std::vector<int> AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

TEST(PlaceThread, StartsOnTheProcessorAskedForAndKeepsEveryProcessorAllowed) {
  const std::vector<int> allowed = AllowedProcessors();
  if (allowed.size() < 2) GTEST_SKIP() << "one processor: nowhere else to place a thread";
  // From the last allowed processor the count wraps around to the first.
  const int base = allowed.back();
  struct Case {
    int index;
    int expected;
  };
  for (const Case c : {Case{1, allowed[0]}, Case{0, base}}) {
    voxkiln::place_thread(base, c.index);
    if (c.index > 0) {
      EXPECT_EQ(voxkiln::current_processor(), c.expected) << "index " << c.index;
    }
    EXPECT_EQ(AllowedProcessors(), allowed) << "index " << c.index;
  }
}

TEST(PlaceThread, DoesNothingBeyondTheProcessorsOrWithoutABase) {
  const std::vector<int> allowed = AllowedProcessors();
  voxkiln::place_thread(allowed[0], static_cast<int32_t>(allowed.size()));
  EXPECT_EQ(AllowedProcessors(), allowed);
  voxkiln::place_thread(-1, 1);
  EXPECT_EQ(AllowedProcessors(), allowed);
  EXPECT_EQ(voxkiln::usable_processors(), static_cast<int32_t>(allowed.size()));
}

}  // namespace

#endif
