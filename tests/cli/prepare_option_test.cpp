// voxkiln encode's sample preparation through the whole program: options
// that change nothing leave every byte as it was, each option shapes the
// note as asked in both modes, and bad values are usage errors naming the
// option.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

using test_files::Bytes;
using test_files::TempFolder;

constexpr int kRate = 22050;

class PrepareOptionTest : public testing::Test {
 protected:
  // tone.wav: 0.2 s of silence, 0.3 s of a 440 Hz tone at half of full
  // scale, 0.2 s of silence; silent.wav: a whisper below -60 dBFS.
  void SetUp() override {
    std::vector<float> samples(static_cast<size_t>(kRate / 5), 0.0f);
    const std::vector<float> tone = sound_fixtures::tone(kRate * 3 / 10, kRate, 440, 0.5);
    samples.insert(samples.end(), tone.begin(), tone.end());
    samples.insert(samples.end(), static_cast<size_t>(kRate / 5), 0.0f);
    sound_fixtures::write_sound(folder_ / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, samples);
    sound_fixtures::write_sound(folder_ / "silent.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1,
                                sound_fixtures::tone(kRate / 10, kRate, 440, 0.0005));
  }

  // tone.wav encoded with the arguments.
  Bytes Encode(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"encode", "tone.wav", "-o", "out.pcm", "-f"});
    const run_voxkiln::Run run = run_voxkiln::voxkiln(arguments, folder_.path().string());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return test_files::ReadBytes(folder_ / "out.pcm");
  }

  // The RMS of what the chip plays for tone.wav encoded with the arguments.
  double PlayedRms(const std::vector<std::string>& arguments) {
    Encode(arguments);
    EXPECT_EQ(run_voxkiln::voxkiln({"decode", "out.pcm", "-o", "out.wav", "-f"}, folder_.path().string()).exit_code, 0);
    const sound_fixtures::SoundData played = sound_fixtures::read_sound(folder_ / "out.wav");
    double sum = 0.0;
    for (const float x : played.interleaved) sum += static_cast<double>(x) * x;
    return std::sqrt(sum / static_cast<double>(played.interleaved.size()));
  }

  TempFolder folder_;
};

// Each byte at 15625 Hz holds 0.128 ms.
constexpr double kBytesPerSecond = 15625 / 2.0;

TEST_F(PrepareOptionTest, OptionsThatChangeNothingLeaveTheBytesAlone) {
  for (const char* mode : {"best", "seed"}) {
    const Bytes plain = Encode({"--mode", mode});
    EXPECT_EQ(Encode({"--mode", mode, "--fade-in", "0", "--fade-out", "0", "--tail", "0"}), plain) << mode;
    // At half the source's rate there is nothing for the low-pass to remove.
    EXPECT_EQ(Encode({"--mode", mode, "--lowpass", std::to_string(kRate / 2)}), plain) << mode;
  }
}

struct Shaping {
  std::vector<std::string> arguments;
  double seconds;  // of the note
};

TEST_F(PrepareOptionTest, EachOptionShapesTheNoteInBothModes) {
  const Shaping kShapings[] = {
      {{}, 0.7},
      {{"--trim"}, 0.3},
      {{"--trim=-10"}, 0.3},  // the tone's peaks are at -6 dBFS: a few samples short of 0.3 s
      {{"--tail", "100"}, 0.8},
      {{"--trim", "--tail", "100"}, 0.4},
      {{"--fade-in", "50", "--fade-out", "50"}, 0.7},
  };
  for (const char* mode : {"best", "seed"}) {
    for (const Shaping& shaping : kShapings) {
      std::vector<std::string> arguments = shaping.arguments;
      arguments.insert(arguments.end(), {"--mode", mode});
      const double bytes = static_cast<double>(Encode(arguments).size());
      EXPECT_NEAR(bytes, shaping.seconds * kBytesPerSecond, 0.002 * kBytesPerSecond)
          << mode << " " << testing::PrintToString(shaping.arguments);
    }
  }
}

TEST_F(PrepareOptionTest, TheLowpassActsBeforeTheEncoding) {
  const double plain = PlayedRms({});
  // The 440 Hz tone lies in the pass band of one, the stop band of the
  // other (what is left is the clicks of its start and end).
  EXPECT_NEAR(PlayedRms({"--lowpass", "2000"}) / plain, 1.0, 0.05);
  EXPECT_LT(PlayedRms({"--lowpass", "300"}) / plain, 0.1);
}

TEST_F(PrepareOptionTest, BadValuesAreUsageErrorsNamingTheOption) {
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } kRefusals[] = {
      {{"--trim=5"}, "voxkiln: encode: --trim: 5 dBFS is out of range: -120 to 0 dBFS"},
      {{"--trim=loud"}, "voxkiln: encode: --trim: loud is not a number"},
      {{"--fade-in", "-1"}, "voxkiln: encode: --fade-in: -1 ms is out of range: 0 to 10000 ms"},
      {{"--fade-out", "20000"}, "voxkiln: encode: --fade-out: 20000 ms is out of range"},
      {{"--tail", "nan"}, "voxkiln: encode: --tail: "},
      {{"--lowpass", "50"}, "voxkiln: encode: --lowpass: 50 Hz is out of range: 100 to 96000 Hz"},
      {{"--tail", "10", "--report"}, "voxkiln: encode: --report compares the output with the source as it is"},
  };
  for (const auto& refusal : kRefusals) {
    std::vector<std::string> arguments = {"encode", "tone.wav", "-o", "refused.pcm"};
    arguments.insert(arguments.end(), refusal.arguments.begin(), refusal.arguments.end());
    const run_voxkiln::Run run = run_voxkiln::voxkiln(arguments, folder_.path().string());
    EXPECT_EQ(run.exit_code, 2) << refusal.message;
    EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "refused.pcm"));
}

TEST_F(PrepareOptionTest, ASourceTheTrimLeavesNothingOfIsRefused) {
  const run_voxkiln::Run run =
      run_voxkiln::voxkiln({"encode", "silent.wav", "tone.wav", "--trim", "--tail", "50"}, folder_.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("voxkiln: silent.wav: is below -60 dBFS throughout: the trim leaves nothing to convert"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(folder_ / "silent.pcm"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "tone.pcm"));
}

}  // namespace
