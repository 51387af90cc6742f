// Throughput of the whole per-sample pipeline (pre-filter, converter,
// rounding, encoder) as the front end drives it, in input samples per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "pipeline.h"

namespace {

std::vector<int16_t> audio_like(size_t count, int32_t rate) {
  std::vector<int16_t> samples(count);
  uint32_t noise = 1;
  for (size_t i = 0; i < count; ++i) {
    const double t = double(i) / rate;
    noise = noise * 1664525u + 1013904223u;
    samples[i] = int16_t(std::lrint(12000 * std::sin(2 * M_PI * 440 * t) +
                                    6000 * std::sin(2 * M_PI * 2900 * t) +
                                    double(int32_t(noise >> 19) - 4096)));
  }
  return samples;
}

void BM_Pipeline(benchmark::State& state) {
  const auto src = int32_t(state.range(0));
  const auto dst = int32_t(state.range(1));
  const auto input = audio_like(size_t(src) * 4, src);  // four seconds
  std::vector<uint8_t> out(size_t(double(input.size()) * dst / src) + 4096);
  auto engine = std::make_unique<voxkiln::EngineState>();
  for (auto _ : state) {
    voxkiln::engine_set_freq(*engine, src, dst);
    voxkiln::engine_set_vol(*engine, 1.0f);
    voxkiln::engine_set_filter(*engine, 0, 0.0625f, 2, 0.48f);
    voxkiln::engine_init_m6258(*engine);
    int32_t n = voxkiln::engine_cvpcm(*engine, input.data(), out.data(), int32_t(input.size()));
    n += voxkiln::engine_cvpcm_fin(*engine, out.data() + n);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(BM_Pipeline)
    ->ArgNames({"src", "dst"})
    ->Args({44100, 15625})
    ->Args({48000, 15625})
    ->Args({22050, 15625})
    ->Args({15625, 15625})
    ->Unit(benchmark::kMillisecond);

}  // namespace
