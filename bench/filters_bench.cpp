// Per-sample cost of a pre-filter cascade, and the cost of one design.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "prefilter/prefilter.h"

namespace voxkiln {
namespace {

std::vector<int32_t> noise_block(size_t length) {
  std::mt19937 rng(6258);
  std::uniform_int_distribution<int32_t> sample(-32768, 32767);
  std::vector<int32_t> block(length);
  for (int32_t& s : block) s = sample(rng);
  return block;
}

// Argument: the section count (order / 2). One iteration filters one block.
void BM_PrefilterRun(benchmark::State& state) {
  PreFilterCascade cascade{};
  cascade.order = static_cast<int32_t>(2 * state.range(0));
  cascade.cut = 0.48f;
  design_lowpass(cascade, 44100.0, 7812.0);
  const std::vector<int32_t> block = noise_block(4096);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t s : block) sum += prefilter_run(cascade, s);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_PrefilterRun)->Arg(1)->Arg(2)->Arg(5);

// The front end's low-pass design: run once per set_filter call.
void BM_DesignLowpass(benchmark::State& state) {
  PreFilterCascade cascade{};
  cascade.order = 4;
  cascade.cut = 0.48f;
  for (auto _ : state) {
    design_lowpass(cascade, 44100.0, 7812.0);
    benchmark::DoNotOptimize(cascade.sections);
  }
}
BENCHMARK(BM_DesignLowpass);

}  // namespace
}  // namespace voxkiln
