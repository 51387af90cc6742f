// Speed of best mode on one core: the search alone at each effort, and the
// whole pipeline (44.1 kHz float in, DC filter, libsoxr, search) at each
// effort, with the shaped error too. The "x_real_time" counter is the audio
// duration encoded per second of work at 15625 Hz out; the figures
// ask for 50 at the default effort and 500 at efforts 0 to 2.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "best/best_encoder.h"
#include "best/hq_best.h"
#include "best/hq_resampler.h"
#include "trellis/search_encoder.h"

namespace {

using namespace voxkiln;

constexpr double kOutRate = 15625;
constexpr double kInRate = 44100;
constexpr double kSeconds = 4;

// Four seconds of a drum-like loop with a melody over it, +-1 full scale.
std::vector<float> source(double rate) {
  std::mt19937 engine(1);
  std::vector<float> v(static_cast<size_t>(kSeconds * rate));
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double beat = std::fmod(t, 0.5);
    const double kick = std::exp(-beat * 18) * std::sin(2 * std::numbers::pi * (50 + 80 * std::exp(-beat * 30)) * beat);
    const double hat = std::fmod(t + 0.25, 0.5) < 0.03 ? (static_cast<double>(engine() % 2001) / 1000 - 1) * 0.3 : 0;
    const double melody = 0.25 * std::sin(2 * std::numbers::pi * (440 + 110 * std::floor(std::fmod(t * 2, 4))) * t);
    v[i] = static_cast<float>(0.6 * kick + hat + melody);
  }
  return v;
}

void set_real_time(benchmark::State& state, double audio_seconds) {
  state.counters["x_real_time"] = benchmark::Counter(audio_seconds * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void BM_Search(benchmark::State& state) {
  const std::vector<float> input = source(kInRate);
  std::vector<float> targets = best::resample_hq(input, kInRate, kOutRate);
  for (float& t : targets) t *= 2048.0f;
  trellis::SearchOptions options;
  options.effort = static_cast<int>(state.range(0));
  options.shape_strength = state.range(1) ? trellis::kDefaultShapeStrength : 0.0;
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    bytes.clear();
    trellis::SearchEncoder encoder(options);
    encoder.push(targets, bytes);
    encoder.finish(bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(targets.size()));
  set_real_time(state, kSeconds);
}

void BM_Pipeline(benchmark::State& state) {
  const std::vector<float> input = source(kInRate);
  best::BestOptions options;
  options.src_rate = kInRate;
  options.dst_rate = kOutRate;
  options.effort = static_cast<int>(state.range(0));
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    bytes = best::encode_best(input, options);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSeconds * kOutRate));
  set_real_time(state, kSeconds);
}

BENCHMARK(BM_Search)->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->Args({trellis::kDefaultEffort, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pipeline)->DenseRange(0, 9, 1)->Unit(benchmark::kMillisecond);

}  // namespace
