// Per-sample cost of the stage filters: one block of samples through one type,
// in the integer and the float variant. Types are chosen one per kind of
// routine (pass-through, averager, ring, residual, emphasis, FIR, cascade,
// shaper, first-order section).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "stage/stage.h"

namespace {

constexpr int kBlock = 4096;

// A 16-bit test signal: a slow ramp with a little pseudo-random noise.
std::vector<int32_t> test_signal() {
  std::vector<int32_t> s(kBlock);
  uint32_t seed = 1;
  for (int n = 0; n < kBlock; ++n) {
    seed = seed * 1664525u + 1013904223u;
    s[n] = ((n * 16) % 60000) - 30000 + static_cast<int32_t>(seed >> 24);
  }
  return s;
}

template <typename Sample>
void BM_Stage(benchmark::State& state) {
  const int32_t type = static_cast<int32_t>(state.range(0));
  const bool use_float = std::is_same_v<Sample, float>;
  const std::vector<int32_t> signal = test_signal();
  std::vector<Sample> input(signal.begin(), signal.end());
  voxkiln::StageFilter filter;
  std::memset(&filter, 0, sizeof filter);
  voxkiln::stage_filter_setup(filter, 0, type, use_float ? 1 : 0);
  for (auto _ : state) {
    for (Sample x : input) benchmark::DoNotOptimize(voxkiln::stage_process(filter, x));
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void Types(benchmark::internal::Benchmark* b) {
  for (int type : {0, 6, 11, 21, 22, 26, 27, 28, 29, 30, 31}) b->Arg(type);
}

BENCHMARK(BM_Stage<int32_t>)->Name("stage_int")->Apply(Types);
BENCHMARK(BM_Stage<float>)->Name("stage_float")->Apply(Types);

}  // namespace
