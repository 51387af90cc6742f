// Throughput of the MSM6258 encoder and decoder on a few seconds of
// audio-like input, counted in samples per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "codec/adpcm.h"

namespace {

using namespace voxkiln;

constexpr int kSampleRate = 44100;
constexpr int kSeconds = 4;
constexpr int kSampleCount = kSampleRate * kSeconds;  // even
// The pipeline hands the encoder blocks of at most this many samples.
constexpr int kPipelineBlock = 128;

// A mix of a few tones under a slow swell, with a little noise, in the chip's
// 12-bit range: the step index moves over much of its range, as with music.
std::vector<int16_t> audio_like_input() {
  std::vector<int16_t> samples(kSampleCount);
  uint32_t noise_state = 12345u;
  const double pi = std::acos(-1.0);
  for (int i = 0; i < kSampleCount; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double swell = 0.55 + 0.45 * std::sin(2.0 * pi * 0.7 * t);
    const double tones = 0.5 * std::sin(2.0 * pi * 220.0 * t) +
                         0.3 * std::sin(2.0 * pi * 1375.0 * t) +
                         0.15 * std::sin(2.0 * pi * 4100.0 * t);
    noise_state = noise_state * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(noise_state >> 8) / 16777216.0 - 0.5) * 0.1;
    samples[i] = static_cast<int16_t>(std::lrint(2000.0 * (swell * tones + noise)));
  }
  return samples;
}

void BM_EncodePipelineBlocks(benchmark::State& bench) {
  const std::vector<int16_t> samples = audio_like_input();
  std::vector<uint8_t> bytes(kSampleCount / 2);
  AdpcmEncoderState encoder{};
  for (auto _ : bench) {
    encoder_reset(encoder);
    for (int start = 0; start < kSampleCount; start += kPipelineBlock) {
      const int count = kSampleCount - start < kPipelineBlock ? kSampleCount - start : kPipelineBlock;
      encode_block(bytes.data() + start / 2, samples.data() + start, count, encoder);
    }
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
  bench.SetItemsProcessed(bench.iterations() * int64_t{kSampleCount});
}
BENCHMARK(BM_EncodePipelineBlocks);

void BM_EncodeOneBlock(benchmark::State& bench) {
  const std::vector<int16_t> samples = audio_like_input();
  std::vector<uint8_t> bytes(kSampleCount / 2);
  AdpcmEncoderState encoder{};
  for (auto _ : bench) {
    encoder_reset(encoder);
    encode_block(bytes.data(), samples.data(), kSampleCount, encoder);
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
  bench.SetItemsProcessed(bench.iterations() * int64_t{kSampleCount});
}
BENCHMARK(BM_EncodeOneBlock);

void BM_Decode(benchmark::State& bench) {
  const std::vector<int16_t> input = audio_like_input();
  std::vector<uint8_t> bytes(kSampleCount / 2);
  AdpcmEncoderState encoder{};
  encoder_reset(encoder);
  encode_block(bytes.data(), input.data(), kSampleCount, encoder);

  std::vector<int16_t> samples(kSampleCount);
  AdpcmDecoderState decoder{};
  for (auto _ : bench) {
    decoder_reset(decoder);
    decode_bytes(bytes.data(), kSampleCount / 2, samples.data(), decoder);
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
  }
  bench.SetItemsProcessed(bench.iterations() * int64_t{kSampleCount});
}
BENCHMARK(BM_Decode);

}  // namespace
