// Cost of the converter per input sample: kernel 10 (the engine's) at the
// engine's common rates, and the Lagrange, linear and filter-bank kernels
// beside it; and the cost of designing the filter bank for a new rate.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "resampler/bank_kernel.h"
#include "resampler/resampler.h"

namespace {

using voxkiln::ResamplerState;

std::vector<float> test_signal(size_t n) {
  std::vector<float> out(n);
  uint32_t seed = 1;
  for (float& v : out) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int32_t>(seed >> 16) - 32768) * 0.0625f;
  }
  return out;
}

// Pushes one sample per iteration and drains the area as the pipeline does,
// before each push; args: kernel index, source rate, destination rate.
void BM_PushPerSample(benchmark::State& bench) {
  const auto index = static_cast<int32_t>(bench.range(0));
  const auto src = static_cast<int32_t>(bench.range(1));
  const auto dst = static_cast<int32_t>(bench.range(2));
  ResamplerState state{};
  float area[voxkiln::kResampleOutSlots];
  voxkiln::resampler_setup(index, state, area, src, dst, 6, 0);
  const std::vector<float> input = test_signal(4096);
  size_t at = 0;
  int64_t outputs = 0;
  for (auto _ : bench) {
    outputs += static_cast<float*>(state.write_pos) - area;
    state.write_pos = area;
    voxkiln::resampler_push(state, input[at]);
    at = (at + 1) & (input.size() - 1);
    benchmark::DoNotOptimize(state.write_pos);
  }
  benchmark::DoNotOptimize(outputs);
  bench.SetItemsProcessed(bench.iterations());
  bench.counters["outputs_per_push"] =
      benchmark::Counter(static_cast<double>(outputs) / static_cast<double>(bench.iterations()));
}

BENCHMARK(BM_PushPerSample)
    ->ArgNames({"kernel", "src", "dst"})
    ->Args({10, 44100, 15625})
    ->Args({10, 15625, 15625})
    ->Args({9, 44100, 15625})
    ->Args({9, 15625, 15625})
    ->Args({8, 44100, 15625})
    ->Args({8, 15625, 15625})
    ->Args({11, 44100, 15625})   // one-section low-pass (entry 6)
    ->Args({11, 15625, 15625})
    ->Args({11, 44100, 8000});   // no design at 8000 Hz: linear fallback

// One design of the whole bank, as the first run after a change of
// destination rate does it; arg: destination rate.
void BM_DesignBank(benchmark::State& bench) {
  const auto dst = static_cast<float>(bench.range(0));
  voxkiln::BankDesigns bank;
  for (auto _ : bench) {
    voxkiln::design_bank(bank, dst);
    benchmark::DoNotOptimize(bank.coeffs);
  }
}

BENCHMARK(BM_DesignBank)->ArgName("dst")->Arg(15625)->Arg(48001);

}  // namespace
