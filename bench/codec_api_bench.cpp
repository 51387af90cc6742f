// libvoxkiln-codec against the engine it wraps, in input samples per
// second: seed mode through the library (pieces of 4096 samples into 64 KiB
// of room, as voxkiln's encoders call it) beside the engine's pipeline on
// one record in one call, the difference being the library's piece loop and
// copies; and best mode at a few efforts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "pipeline/pipeline.h"
#include "voxkiln_codec.h"

namespace {

constexpr int32_t kSourceRate = 44100;
constexpr int32_t kChipRate = 15625;

std::vector<int16_t> audio_like(size_t count) {
  std::vector<int16_t> samples(count);
  uint32_t noise = 1;
  for (size_t i = 0; i < count; ++i) {
    const double t = double(i) / kSourceRate;
    noise = noise * 1664525u + 1013904223u;
    samples[i] = int16_t(std::lrint(12000 * std::sin(2 * M_PI * 440 * t) + 6000 * std::sin(2 * M_PI * 2900 * t) +
                                    double(int32_t(noise >> 19) - 4096)));
  }
  return samples;
}

void BM_EngineSeed(benchmark::State& state) {
  const std::vector<int16_t> samples = audio_like(kSourceRate * 10);
  std::vector<uint8_t> out(samples.size() + 4096);
  auto engine = std::make_unique<voxkiln::EngineState>();
  for (auto _ : state) {
    *engine = voxkiln::EngineState{};
    voxkiln::engine_start_stream(*engine, kSourceRate, kChipRate, 1.0f);
    int32_t n = voxkiln::engine_cvpcm(*engine, samples.data(), out.data(), static_cast<int32_t>(samples.size()));
    n += voxkiln::engine_cvpcm_fin(*engine, out.data() + n);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}

// Arg: mode; for best mode, also the effort.
void BM_LibraryEncode(benchmark::State& state) {
  const int32_t mode = static_cast<int32_t>(state.range(0));
  const size_t seconds = mode == VOXKILN_MODE_SEED ? 10 : 2;
  const std::vector<int16_t> samples = audio_like(kSourceRate * seconds);
  std::vector<uint8_t> room(1 << 16);
  voxkiln_encoder_options options;
  voxkiln_encoder_options_init(&options);
  options.mode = mode;
  options.effort = static_cast<int32_t>(state.range(1));
  options.src_rate = kSourceRate;
  options.dst_rate = kChipRate;
  for (auto _ : state) {
    voxkiln_encoder* encoder = nullptr;
    if (voxkiln_encoder_create(&options, &encoder) != VOXKILN_OK) {
      state.SkipWithError("voxkiln_encoder_create failed");
      return;
    }
    size_t bytes = 0;
    for (size_t at = 0; at < samples.size();) {
      const size_t piece = std::min<size_t>(4096, samples.size() - at);
      size_t done = 0;
      while (done < piece) {
        size_t used = 0, written = 0;
        voxkiln_encoder_write_s16(encoder, samples.data() + at + done, piece - done, &used, room.data(), room.size(),
                                  &written);
        done += used;
        bytes += written;
      }
      at += piece;
    }
    size_t written = 0;
    while (voxkiln_encoder_finish(encoder, room.data(), room.size(), &written) == VOXKILN_MORE_OUTPUT) bytes += written;
    bytes += written;
    voxkiln_encoder_destroy(encoder);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}

}  // namespace

BENCHMARK(BM_EngineSeed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryEncode)
    ->ArgNames({"mode", "effort"})
    ->Args({VOXKILN_MODE_SEED, 0})
    ->Args({VOXKILN_MODE_BEST, 0})
    ->Args({VOXKILN_MODE_BEST, 5})
    ->Args({VOXKILN_MODE_BEST, 9})
    ->Unit(benchmark::kMillisecond);
