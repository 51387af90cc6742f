// Seed mode against the compatible program itself: for a 16-bit mono WAVE
// (or an ADPCM file) `voxkiln encode --mode seed -r RATE` writes exactly
// the bytes `voxkilnwin SRC DST RATE VOLUME` writes, at every rate; and any
// other input gives the bytes voxkilnwin writes for its down-mix rounded to
// 16 bits (ties to even, saturating).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

using test_files::Bytes;
using test_files::TempFolder;

// A source made in the folder, named name.
using MakeSource = void (*)(const TempFolder& folder, const std::string& name);

// A reproducible stream of integers (a 64-bit linear congruential
// generator's high bits).
struct Noise {
  uint64_t state;
  int32_t next(int32_t range) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return int32_t((state >> 33) % uint64_t(range));
  }
};

void copy_example(const TempFolder& folder, const std::string& name) {
  test_files::WriteBytes(folder / name, test_files::ReadBytes(std::string(VOXKILN_EXAMPLES) + "/voice.wav"));
}

// Full-scale noise with stretches pinned at both ends of the 16-bit range:
// saturation in the converter and large steps in the encoder.
void loud_noise(const TempFolder& folder, const std::string& name) {
  Noise noise{7};
  std::vector<int16_t> samples(2 * 22050);
  for (size_t i = 0; i < samples.size(); ++i) {
    const bool pinned = (i / 2000) % 5 == 4;
    samples[i] = pinned ? int16_t(i % 2 ? 32767 : -32768) : int16_t(noise.next(65536) - 32768);
  }
  sound_fixtures::write_wave16(folder / name, 22050, samples);
}

// A sweep at 8000 Hz: every destination rate here converts upwards.
void sweep(const TempFolder& folder, const std::string& name) {
  std::vector<int16_t> samples(3 * 8000);
  double phase = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    phase += 2 * 3.141592653589793 * (50.0 + 3850.0 * double(i) / double(samples.size())) / 8000.0;
    samples[i] = int16_t(std::lround(20000 * std::sin(phase)));
  }
  sound_fixtures::write_wave16(folder / name, 8000, samples);
}

// The extensible form of the WAVE header (40-byte format chunk).
void extensible(const TempFolder& folder, const std::string& name) {
  Noise noise{11};
  std::vector<int32_t> samples(48000);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = int32_t(std::lround(12000 * std::sin(double(i) * 0.05)) + noise.next(2001) - 1000) << 16;
  }
  sound_fixtures::write_sound_int(folder / name, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 48000, 1, samples);
}

// An ADPCM source: the example file as voxkilnwin encodes it.
void adpcm(const TempFolder& folder, const std::string& name) {
  copy_example(folder, "made.wav");
  const run_voxkiln::Run run = run_voxkiln::run(VOXKILNWIN_PROGRAM, {"made.wav", name, "15625", "256"}, folder.path());
  if (run.exit_code != 0) throw std::runtime_error("voxkilnwin failed: " + run.err);
}

struct Source {
  const char* name;
  const char* file;
  MakeSource make;
};

const Source kSources[] = {
    {"example_speech", "voice.wav", copy_example}, {"loud_noise", "noise.wav", loud_noise},
    {"sweep_8000", "sweep.wav", sweep},            {"extensible", "wavex.wav", extensible},
    {"adpcm", "voice.pcm", adpcm},
};

void PrintTo(const Source& source, std::ostream* os) { *os << source.name; }

const int kRates[] = {15625, 10417, 7813, 5208, 3906, 8000, 22050, 44100};

// Both programs' outputs for one source, rate and volume; the test fails
// unless both succeed.
struct BothOutputs {
  Bytes voxkilnwin;
  Bytes voxkiln;
};

BothOutputs convert_with_both(const TempFolder& folder, const std::string& compatible_source,
                              const std::string& source, int rate, int volume,
                              std::vector<std::string> extra = {}) {
  const std::string rate_text = std::to_string(rate);
  const run_voxkiln::Run compatible = run_voxkiln::run(
      VOXKILNWIN_PROGRAM, {compatible_source, "compatible.out", rate_text, std::to_string(volume)}, folder.path());
  EXPECT_EQ(compatible.exit_code, 0) << compatible.err;
  std::vector<std::string> arguments{"encode", source, "-o", "voxkiln.out", "-f", "--mode", "seed", "-r", rate_text,
                                     "--volume", std::to_string(volume)};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  const run_voxkiln::Run ours = run_voxkiln::voxkiln(arguments, folder.path());
  EXPECT_EQ(ours.exit_code, 0) << ours.err;
  BothOutputs outputs;
  if (compatible.exit_code == 0) outputs.voxkilnwin = test_files::ReadBytes(folder / "compatible.out");
  if (ours.exit_code == 0) outputs.voxkiln = test_files::ReadBytes(folder / "voxkiln.out");
  std::filesystem::remove(folder / "compatible.out");
  return outputs;
}

class SeedCompatibility : public ::testing::TestWithParam<std::tuple<Source, int>> {};

TEST_P(SeedCompatibility, SameBytesAsVoxkilnwin) {
  const auto& [source, rate] = GetParam();
  TempFolder folder;
  source.make(folder, source.file);
  const BothOutputs outputs = convert_with_both(folder, source.file, source.file, rate, 256);
  ASSERT_FALSE(outputs.voxkilnwin.empty());
  EXPECT_TRUE(outputs.voxkiln == outputs.voxkilnwin)
      << outputs.voxkiln.size() << " bytes against voxkilnwin's " << outputs.voxkilnwin.size();
}

INSTANTIATE_TEST_SUITE_P(
    SourcesAndRates, SeedCompatibility, ::testing::Combine(::testing::ValuesIn(kSources), ::testing::ValuesIn(kRates)),
    [](const auto& test) {
      return std::string(std::get<0>(test.param).name) + "_" + std::to_string(std::get<1>(test.param));
    });

TEST(SeedCompatibilityVolume, SameBytesAtOtherVolumes) {
  TempFolder folder;
  copy_example(folder, "voice.wav");
  loud_noise(folder, "noise.wav");
  const struct {
    const char* file;
    int rate;
    int volume;
  } cases[] = {{"voice.wav", 15625, 128}, {"voice.wav", 7813, 400}, {"noise.wav", 10417, 1000}, {"noise.wav", 3906, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.rate) + " Hz, volume " + std::to_string(c.volume));
    const BothOutputs outputs = convert_with_both(folder, c.file, c.file, c.rate, c.volume);
    ASSERT_FALSE(outputs.voxkilnwin.empty());
    EXPECT_TRUE(outputs.voxkiln == outputs.voxkilnwin);
  }
}

// n / d rounded to the nearest integer, ties to even, for d > 0.
int64_t divide_rounding_to_even(int64_t n, int64_t d) {
  int64_t q = n / d, r = n % d;
  if (r < 0) q -= 1, r += d;
  if (2 * r > d || (2 * r == d && q % 2 != 0)) ++q;
  return q;
}

int16_t saturate16(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }

// A stereo float file whose channel means fall exactly half-way between
// 16-bit values and beyond full scale, and a 24-bit file with the same
// ties: voxkiln gives what voxkilnwin gives for the 16-bit mono file made
// of the expected rounded values.
TEST(SeedCompatibilityOtherInputs, DownMixRoundedToEvenAndSaturatedThenTheSamePath) {
  TempFolder folder;
  Noise noise{3};
  const int frames = 30000;
  std::vector<float> stereo;
  std::vector<int16_t> stereo_expected;
  std::vector<int32_t> wide;
  std::vector<int16_t> wide_expected;
  for (int i = 0; i < frames; ++i) {
    // Whole 16-bit steps per channel; beyond full scale now and then.
    const int64_t range = i % 7 == 0 ? 80000 : 60000;
    const int64_t a = noise.next(int32_t(range)) - range / 2, b = noise.next(int32_t(range)) - range / 2;
    stereo.push_back(float(a) / 32768.0f);
    stereo.push_back(float(b) / 32768.0f);
    stereo_expected.push_back(saturate16(divide_rounding_to_even(a + b, 2)));
    const int64_t v = noise.next(1 << 24) - (1 << 23);
    wide.push_back(int32_t(v * 256));
    wide_expected.push_back(saturate16(divide_rounding_to_even(v, 256)));
  }
  sound_fixtures::write_sound(folder / "stereo.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, stereo);
  sound_fixtures::write_wave16(folder / "stereo_expected.wav", 44100, stereo_expected);
  sound_fixtures::write_sound_int(folder / "wide.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 1, wide);
  sound_fixtures::write_wave16(folder / "wide_expected.wav", 48000, wide_expected);
  for (const int rate : {15625, 7813}) {
    SCOPED_TRACE(rate);
    const BothOutputs stereo_outputs = convert_with_both(folder, "stereo_expected.wav", "stereo.wav", rate, 256);
    ASSERT_FALSE(stereo_outputs.voxkilnwin.empty());
    EXPECT_TRUE(stereo_outputs.voxkiln == stereo_outputs.voxkilnwin);
    const BothOutputs wide_outputs = convert_with_both(folder, "wide_expected.wav", "wide.flac", rate, 256);
    ASSERT_FALSE(wide_outputs.voxkilnwin.empty());
    EXPECT_TRUE(wide_outputs.voxkiln == wide_outputs.voxkilnwin);
  }
}

// A source longer than the blocks seed mode streams in (2^21 samples), on
// one thread and on four: voxkilnwin's bytes, and with --normalize the bytes
// of the whole-file path (--report reads the source whole).
TEST(SeedCompatibilityLongSource, StreamedOnAnyNumberOfThreadsGivesTheSameBytes) {
  TempFolder folder;
  Noise noise{5};
  std::vector<int16_t> samples((1 << 21) + 100003);
  double phase = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    phase += 2 * 3.141592653589793 * (200.0 + 0.01 * double(i % 300000)) / 44100.0;
    samples[i] = int16_t(std::lround(14000 * std::sin(phase)) + noise.next(4001) - 2000);
  }
  sound_fixtures::write_wave16(folder / "long.wav", 44100, samples);
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    const BothOutputs outputs = convert_with_both(folder, "long.wav", "long.wav", 15625, 256, {"-j", jobs});
    ASSERT_FALSE(outputs.voxkilnwin.empty());
    EXPECT_TRUE(outputs.voxkiln == outputs.voxkilnwin);
  }
  const std::vector<std::string> normalized{"encode", "long.wav", "--mode", "seed", "--normalize", "--gain", "-2", "-f"};
  std::vector<std::string> streamed = normalized;
  streamed.insert(streamed.end(), {"-o", "streamed.pcm"});
  std::vector<std::string> whole = normalized;
  whole.insert(whole.end(), {"-o", "whole.pcm", "--report"});
  ASSERT_EQ(run_voxkiln::voxkiln(streamed, folder.path()).exit_code, 0);
  ASSERT_EQ(run_voxkiln::voxkiln(whole, folder.path()).exit_code, 0);
  EXPECT_TRUE(test_files::ReadBytes(folder / "streamed.pcm") == test_files::ReadBytes(folder / "whole.pcm"));
}

}  // namespace
