// Throughput of the whole per-sample pipeline (pre-filter, converter,
// rounding, encoder) as the front end drives it, in input samples per second,
// on each code path and with 1 to 4 threads; and the converter's window
// solves alone, in windows per second, on each path.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "resampler/spline_batch/spline_batch.h"
#include "pipeline/pipeline.h"

namespace {

using voxkiln::BatchPath;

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

// Skips the benchmark where the path cannot run; returns whether it can.
bool path_runs(benchmark::State& state, BatchPath path) {
  if (voxkiln::batch_path_available(path)) return true;
  state.SkipWithError("path not available on this processor");
  return false;
}

// Args: source rate, destination rate, path (BatchPath as an integer),
// threads (EngineState::pipeline_threads; the one call is long enough to be
// threaded). The time is wall-clock time.
void BM_Pipeline(benchmark::State& state) {
  const auto src = int32_t(state.range(0));
  const auto dst = int32_t(state.range(1));
  const auto path = BatchPath(state.range(2));
  if (!path_runs(state, path)) return;
  const auto input = audio_like(size_t(src) * 4, src);  // four seconds
  std::vector<uint8_t> out(size_t(double(input.size()) * dst / src) + 4096);
  auto engine = std::make_unique<voxkiln::EngineState>();
  engine->batch_path = path;
  engine->pipeline_threads = int32_t(state.range(3));
  for (auto _ : state) {
    voxkiln::engine_start_stream(*engine, src, dst, 1.0f);
    int32_t n = voxkiln::engine_cvpcm(*engine, input.data(), out.data(), int32_t(input.size()));
    n += voxkiln::engine_cvpcm_fin(*engine, out.data() + n);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}

void pipeline_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"src", "dst", "path", "threads"});
  const int64_t rates[][2] = {{44100, 15625}, {48000, 15625}, {22050, 15625}, {15625, 15625}};
  for (const auto& r : rates) {
    b->Args({r[0], r[1], int64_t(BatchPath::kOneAtATime), 1});
    for (BatchPath p : {BatchPath::kScalar, BatchPath::kSse2, BatchPath::kAvx2}) {
      for (int64_t threads = 1; threads <= voxkiln::kMaxPipelineThreads; ++threads) {
        b->Args({r[0], r[1], int64_t(p), threads});
      }
    }
  }
}
BENCHMARK(BM_Pipeline)->Apply(pipeline_args)->Unit(benchmark::kMillisecond)->UseRealTime();

// The solves of every window of a stretch-sized stream, as at equal rates,
// and of every third, as when down-sampling by about three; one-at-a-time
// solves each window by itself as the kernel's push does. Args: path,
// stride between solved runs.
void BM_SplineSolve(benchmark::State& state) {
  const auto path = BatchPath(state.range(0));
  const auto stride = int32_t(state.range(1));
  if (!path_runs(state, path)) return;
  constexpr int32_t kSamples = voxkiln::kStretchSamples + 8;
  std::vector<float> y(kSamples);
  uint32_t seed = 1;
  for (float& v : y) {
    seed = seed * 1664525u + 1013904223u;
    v = float(int32_t(seed >> 16) - 32768) * 0.0625f;
  }
  std::vector<int32_t> runs;
  for (int32_t r = 0; r + 8 <= kSamples; r += stride) runs.push_back(r);
  std::vector<double> rhs(kSamples);
  std::vector<float> m1(kSamples), m2(kSamples);
  for (auto _ : state) {
    if (path == BatchPath::kOneAtATime) {
      // Each window by itself, as the kernel's push solves it.
      for (int32_t r : runs) {
        float m[voxkiln::kEngineSplineSpan];
        voxkiln::spline_fit(y.data() + r, voxkiln::kEngineSplineSpan, m);
        m1[size_t(r)] = m[1];
        m2[size_t(r)] = m[2];
      }
    } else {
      voxkiln::spline_second_differences(path, y.data(), 1, kSamples - 1, rhs.data());
      voxkiln::spline_solve_runs(path, rhs.data(), runs.data(), int32_t(runs.size()), m1.data(), m2.data());
    }
    benchmark::DoNotOptimize(m1.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(runs.size()));
}
BENCHMARK(BM_SplineSolve)
    ->ArgNames({"path", "stride"})
    ->Args({int64_t(BatchPath::kOneAtATime), 1})
    ->Args({int64_t(BatchPath::kScalar), 1})
    ->Args({int64_t(BatchPath::kSse2), 1})
    ->Args({int64_t(BatchPath::kAvx2), 1})
    ->Args({int64_t(BatchPath::kScalar), 3})
    ->Args({int64_t(BatchPath::kSse2), 3})
    ->Args({int64_t(BatchPath::kAvx2), 3});

}  // namespace
