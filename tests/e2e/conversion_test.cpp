// The program with the real engine beside it, from source file to
// destination file. Every destination is checked byte for byte against the
// engine's pipeline run in this process on the same samples, so the file
// holds exactly what cvpcm and cvpcmFin wrote and nothing else.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/pipeline.h"
#include "support/riff_builder.h"
#include "support/run_program.h"
#include "support/test_files.h"
#include "voxkilnwin_WaveFile.h"

namespace {

using test_files::Bytes;
using test_files::TempFolder;

const std::string kExample = std::string(VOXKILN_EXAMPLES) + "/voice.wav";

std::vector<int16_t> samples_of(const Bytes& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The samples of a WAVE file as the program reads them.
std::vector<int16_t> wave_samples(const std::string& path, int32_t& rate) {
  voxkilnwin::TWaveFile wave;
  EXPECT_EQ(wave.Load(path), voxkilnwin::kLoadOk) << path;
  rate = int32_t(wave.Format.nSamplesPerSec);
  return samples_of(Bytes(wave.Data.data(), wave.Data.data() + wave.DataSize));
}

// The engine's output for samples, driven as the program drives it.
Bytes expected_conversion(const std::vector<int16_t>& samples, int32_t src, int32_t dst, int32_t volume) {
  auto engine = std::make_unique<voxkiln::EngineState>();
  voxkiln::engine_start_stream(*engine, src, dst, float(volume / 256.0));
  Bytes out(size_t(double(samples.size()) * 2 * dst / src) + 2048);
  int32_t n = voxkiln::engine_cvpcm(*engine, samples.data(), out.data(), int32_t(samples.size()));
  n += voxkiln::engine_cvpcm_fin(*engine, out.data() + n);
  out.resize(size_t(n));
  return out;
}

// MSM6258 bytes decoded from the reset state.
std::vector<int16_t> decode(const Bytes& adpcm) {
  auto engine = std::make_unique<voxkiln::EngineState>();
  voxkiln::engine_init_m6258(*engine);
  std::vector<int16_t> samples(adpcm.size() * 2);
  voxkiln::engine_adpcm2pcm(*engine, adpcm.data(), samples.data(), int32_t(adpcm.size()));
  return samples;
}

struct Conversion {
  run_program::ProgramRun run;
  bool wrote = false;
  Bytes destination;
};

Conversion convert(const TempFolder& folder, const std::string& source, const std::string& rate,
            const std::string& volume) {
  const std::string destination = folder / "out.pcm";
  std::filesystem::remove(destination);
  Conversion result;
  result.run = run_program::RunProgram(VOXKILNWIN_PROGRAM, {source, destination, rate, volume},
                                       folder.path().string(), folder.path().string(), {});
  result.wrote = std::filesystem::exists(destination);
  if (result.wrote) result.destination = test_files::ReadBytes(destination);
  return result;
}

TEST(EndToEnd, ExampleConvertsAtTheChipsRatesAndVolumes) {
  int32_t src = 0;
  const auto samples = wave_samples(kExample, src);
  ASSERT_EQ(src, 44100);
  struct Case {
    int32_t rate, volume;
  };
  const Case cases[] = {{15625, 256}, {10417, 256}, {7813, 128}, {5208, 300}, {3906, 512},
                        {15625, -256}, {15625, 0}, {22050, 256}, {48000, 77}};
  TempFolder folder;
  for (const Case& c : cases) {
    const Conversion r = convert(folder, kExample, std::to_string(c.rate), std::to_string(c.volume));
    EXPECT_EQ(r.run.exit_code, 0) << r.run.err;
    EXPECT_EQ(r.run.err, "");
    ASSERT_TRUE(r.wrote);
    const Bytes expected = expected_conversion(samples, src, c.rate, c.volume);
    EXPECT_NEAR(double(expected.size()), static_cast<double>(samples.size()) / 2.0 * c.rate / src, 8.0);
    EXPECT_EQ(r.destination, expected) << c.rate << " Hz, volume " << c.volume;
  }
}

// An ADPCM source is decoded, every sample doubled, and encoded again like a
// 15625 Hz WAVE source.
TEST(EndToEnd, AdpcmSourceIsDecodedDoubledAndEncodedAgain) {
  int32_t src = 0;
  const auto samples = wave_samples(kExample, src);
  const Bytes adpcm = expected_conversion(samples, src, 15625, 256);
  std::vector<int16_t> decoded = decode(adpcm);
  for (int16_t& s : decoded) s = int16_t(s * 2);

  TempFolder folder;
  for (const char* name : {"voice.pcm", "VOICE.ADP"}) {
    test_files::WriteBytes(folder / name, adpcm);
    const Conversion r = convert(folder, folder / name, "7813", "200");
    EXPECT_EQ(r.run.exit_code, 0) << r.run.err;
    ASSERT_TRUE(r.wrote);
    EXPECT_EQ(r.destination, expected_conversion(decoded, 15625, 7813, 200)) << name;
  }
}

TEST(EndToEnd, RatesBeyondWhatTheEngineConvertsAreRefused) {
  TempFolder folder;
  const std::string source = folder / "low.wav";
  test_files::WriteBytes(source, riff_builder::SimpleWave(1000, std::vector<int16_t>(500, 1000)));

  const Conversion refused = convert(folder, source, "64001", "256");
  EXPECT_EQ(refused.run.exit_code, 1);
  EXPECT_EQ(refused.run.err, "Illigal convert freq. [64001]\n");
  EXPECT_FALSE(refused.wrote);

  const Conversion highest = convert(folder, source, "64000", "256");
  EXPECT_EQ(highest.run.exit_code, 0) << highest.run.err;
  // 64 outputs for every input but the last seven, which stay in the
  // converter's window.
  EXPECT_EQ(highest.destination.size(), size_t((500 - 7) * 64 / 2));
}

// Signal-to-noise ratio, in dB, of `decoded` against `reference` scaled by
// its least-squares gain, from sample `skip` on.
double snr_db(const std::vector<double>& reference, const std::vector<int16_t>& decoded, size_t skip) {
  double rr = 0, rd = 0, dd = 0;
  for (size_t i = skip; i < decoded.size() && i < reference.size(); ++i) {
    const double r = reference[i], d = decoded[i];
    rr += r * r;
    rd += r * d;
    dd += d * d;
  }
  if (rr == 0 || rd <= 0) return -100;
  const double gain = rd / rr;
  const double noise = dd - gain * rd;  // residual of the fit
  return 10 * std::log10((gain * gain * rr) / std::max(noise, 1e-9));
}

// The source at the destination rate, `delay` source samples late, by
// windowed-sinc interpolation with the cut-off of the program's pre-filter
// (0.48 x half the destination rate): what an ideal converter would produce.
std::vector<double> band_limited(const std::vector<int16_t>& source, int32_t src, int32_t dst,
                                 double delay) {
  const double ratio = double(src) / dst;
  const double cutoff = 0.24 * dst / src;  // cycles per source sample
  const int half = 32;
  // A second is enough to judge.
  std::vector<double> out(std::min(size_t(double(source.size()) / ratio), size_t(dst)));
  for (size_t k = 0; k < out.size(); ++k) {
    const double t = double(k) * ratio - delay;
    const auto centre = int64_t(std::floor(t));
    double acc = 0;
    for (int64_t i = centre - half; i <= centre + half; ++i) {
      if (i < 0 || i >= int64_t(source.size())) continue;
      const double x = t - double(i);
      const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * x) / (M_PI * x);
      const double window = 0.5 + 0.5 * std::cos(M_PI * x / (half + 1));
      acc += source[size_t(i)] * sinc * window;
    }
    out[k] = acc;
  }
  return out;
}

// The best ratio over the delays the pre-filter may add (0 to 16 source
// samples, in halves).
double best_snr_db(const std::vector<int16_t>& source, int32_t src, int32_t dst,
                   const std::vector<int16_t>& decoded) {
  double best = -100;
  for (int half_samples = 0; half_samples <= 32; ++half_samples) {
    best = std::max(best, snr_db(band_limited(source, src, dst, half_samples / 2.0), decoded,
                                 size_t(dst / 10)));
  }
  return best;
}

// The decoded destination tracks the source resampled to the destination
// rate. The figures are what the 4-bit code allows: about 27 dB for a 1 kHz
// sine at 15625 Hz, 22 dB at 7813 Hz, about 17 dB for the example speech.
TEST(EndToEnd, DecodedDestinationTracksTheResampledSource) {
  TempFolder folder;
  struct Case {
    std::string name;
    std::vector<int16_t> samples;
    int32_t src, dst;
    double min_snr_db;
  };
  std::vector<int16_t> sine(88200);
  for (size_t i = 0; i < sine.size(); ++i) sine[i] = int16_t(std::lrint(20000 * std::sin(2 * M_PI * 1000 * static_cast<double>(i) / 44100.0)));
  int32_t example_rate = 0;
  const auto example = wave_samples(kExample, example_rate);
  const Case cases[] = {
      {"sine.wav", sine, 44100, 15625, 24.0},
      {"sine7813.wav", sine, 44100, 7813, 19.0},
      {"voice.wav", example, example_rate, 15625, 15.0},
  };
  for (const Case& c : cases) {
    test_files::WriteBytes(folder / c.name, riff_builder::SimpleWave(uint32_t(c.src), c.samples));
    const Conversion r = convert(folder, folder / c.name, std::to_string(c.dst), "256");
    ASSERT_EQ(r.run.exit_code, 0) << r.run.err;
    const double snr = best_snr_db(c.samples, c.src, c.dst, decode(r.destination));
    std::cout << c.name << " at " << c.dst << " Hz: SNR " << snr << " dB\n";
    EXPECT_GE(snr, c.min_snr_db) << c.name;
  }
}

TEST(Library, ReportsItsModuleHandleOnceLoaded) {
  void* library = dlopen(VOXKILN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using StartUp = int32_t (*)();
  const auto start_up = reinterpret_cast<StartUp>(dlsym(library, "DLLStartUp"));
  ASSERT_NE(start_up, nullptr);
  EXPECT_EQ(start_up(), 1);
  dlclose(library);
}

}  // namespace
