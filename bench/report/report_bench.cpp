// The report on long files: the measurements of all three decoder models
// and the picture, on ten minutes of sound made here (a tone with a decaying
// envelope and noise bursts, 44100 Hz) and encoded by the codec's greedy
// encoder at 15625 Hz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <map>
#include <numbers>
#include <random>
#include <vector>

#include "best/hq_resampler.h"
#include "codec/adpcm.h"
#include "report/analysis.h"
#include "report/picture.h"

namespace {

constexpr double kSourceRate = 44100.0;
constexpr double kAdpcmRate = 15625.0;

struct LongInput {
  std::vector<float> source;
  std::vector<uint8_t> adpcm;
};

// Builds the input for one length on the first call and keeps it for the life of the program, so
// the benchmarks share it and none times its making. The returned reference stays valid when other
// lengths are added, because a std::map never moves its elements.
const LongInput& long_input(double seconds) {
  static std::map<double, LongInput> inputs;
  LongInput& input = inputs[seconds];
  // A non-empty source marks an entry already built.
  if (!input.source.empty()) return input;
  input.source.resize(static_cast<size_t>(seconds * kSourceRate));
  // The fixed seed gives the same noise on each run, which keeps timings comparable.
  std::mt19937 generator(1);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  for (size_t n = 0; n < input.source.size(); ++n) {
    const double t = static_cast<double>(n) / kSourceRate;
    // Position within the current half second: at t = 1.3 it is 0.3. The envelope restarts at 1
    // there and decays to exp(-1.5), about 0.22.
    const double beat = std::fmod(t, 0.5);
    const double tone = 0.5 * std::sin(2 * std::numbers::pi * (220 + 20 * std::sin(t)) * t) * std::exp(-3 * beat);
    const double burst = beat > 0.25 && beat < 0.3 ? 0.3 * uniform(generator) : 0.0;
    input.source[n] = static_cast<float>(tone + burst);
  }
  const std::vector<float> resampled = voxkiln::best::resample_hq(input.source, kSourceRate, kAdpcmRate);
  // Rounded down to an even count, since two samples share one output byte: 600 s gives 9375000
  // samples and 4687500 bytes.
  std::vector<int16_t> samples(resampled.size() & ~size_t{1});
  for (size_t n = 0; n < samples.size(); ++n) {
    // Clamping comes before the narrowing cast, so an overshoot saturates instead of wrapping.
    samples[n] = static_cast<int16_t>(std::lround(std::clamp(resampled[n] * 2048.0f, -32768.0f, 32767.0f)));
  }
  input.adpcm.resize(samples.size() / 2);
  voxkiln::AdpcmEncoderState state{};
  voxkiln::encoder_reset(state);
  voxkiln::encode_block(input.adpcm.data(), samples.data(), static_cast<int32_t>(samples.size()), state);
  return input;
}

voxkiln::report::ReportInput report_input(const LongInput& input) {
  voxkiln::report::ReportInput report;
  report.source = input.source;
  report.source_rate = kSourceRate;
  report.adpcm = input.adpcm;
  report.adpcm_rate = kAdpcmRate;
  report.encoded_for = voxkiln::models::DecoderModel::kChip;
  return report;
}

// Resampling the source and measuring the three models; argument: seconds.
void BM_Analyse(benchmark::State& state) {
  const LongInput& input = long_input(static_cast<double>(state.range(0)));
  for (auto _ : state) {
    // The report input is put together inside the loop, so its cost counts too.
    benchmark::DoNotOptimize(voxkiln::report::analyse(report_input(input)));
  }
  // Seconds of sound handled per second of wall time: 600 s analysed in 3 s shows as 200.
  state.counters["audio_s_per_s"] =
      benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Analyse)->Arg(4)->Arg(60)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

// The picture alone, at its default size.
void BM_Picture(benchmark::State& state) {
  const LongInput& input = long_input(static_cast<double>(state.range(0)));
  voxkiln::report::ReportInput with_picture = report_input(input);
  with_picture.picture = voxkiln::report::picture_shape({});
  // Analysed once, ahead of the loop, so that only the rendering is timed.
  const voxkiln::report::Analysis analysis = voxkiln::report::analyse(with_picture);
  for (auto _ : state) {
    benchmark::DoNotOptimize(voxkiln::report::render_png(analysis));
  }
}
BENCHMARK(BM_Picture)->Arg(4)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
