// What a conversion loses that the user should hear of: a down-mix whose
// channels cancel, a source whose sound lies mostly above the new rate's
// half. Each is a warning on standard error; the file is still converted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

using test_files::TempFolder;

constexpr int kRate = 44100;
constexpr int64_t kFrames = kRate / 2;

struct WarningCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* warning;  // a part of standard error; nullptr: no warning at all
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

const WarningCase kCases[] = {
    {"cancelling_channels", {"encode", "cancel.wav"}, "voxkiln: cancel.wav: warning: its 2 channels cancel in the mix"},
    {"cancelling_channels_seed_mode", {"encode", "cancel.wav", "--mode", "seed"}, "--channel 1 takes the first alone"},
    {"one_channel_of_them", {"encode", "cancel.wav", "--channel", "2"}, nullptr},
    {"two_tones", {"encode", "duet.wav"}, nullptr},
    {"above_the_new_half", {"encode", "high.wav", "-r", "7813"},
     "% of its energy lies above 3906 Hz, half the new rate, and is lost in the conversion"},
    {"below_the_new_half", {"encode", "high.wav", "-r", "15625"}, nullptr},
    {"in_a_list", {"pdx", "build", "kit.pdl"}, "voxkiln: kit.pdl:1: high.wav: warning: "},
};

class SourceWarnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(SourceWarnings, AreGivenOnlyWhenTheSoundIsLost) {
  const WarningCase& c = GetParam();
  TempFolder folder;
  const std::vector<float> left = sound_fixtures::tone(kFrames, kRate, 440, 0.5);
  std::vector<float> inverted(left);
  for (float& sample : inverted) sample = -sample;
  const int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  sound_fixtures::write_sound(folder / "cancel.wav", format, kRate, 2, sound_fixtures::interleave({left, inverted}));
  sound_fixtures::write_sound(folder / "duet.wav", format, kRate, 2,
                              sound_fixtures::interleave({left, sound_fixtures::tone(kFrames, kRate, 660, 0.5)}));
  // 6 kHz: above 7813 Hz's half, below 15625 Hz's.
  sound_fixtures::write_sound(folder / "high.wav", format, kRate, 1, sound_fixtures::tone(kFrames, kRate, 6000, 0.5));
  test_files::WriteBytes(folder / "kit.pdl", {'3', '6', '=', 'h', 'i', 'g', 'h', '.', 'w', 'a', 'v', ' ', 'r', 'a',
                                              't', 'e', '=', '7', '8', '1', '3', '\n'});

  const run_voxkiln::Run run = run_voxkiln::voxkiln(c.arguments, folder.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  if (c.warning != nullptr) {
    EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceWarnings, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
