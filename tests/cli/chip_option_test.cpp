// --chip, --clock and --pin7: a file encoded for another chip of the family
// plays on that chip's own decoder (tests/support's, written from its
// published rules) at the rate its clock gives, decode and info read it the
// same way, the MSM6258 stays the default, and options that do not fit the
// chip are usage errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"
#include "support/chip_decoders.h"

namespace {

using test_files::TempFolder;

class ChipOptionTest : public testing::Test {
 protected:
  void SetUp() override {
    sound_fixtures::write_sound(folder_ / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                                sound_fixtures::tone(4410, 22050, 440.0, 0.5));
  }
  run_voxkiln::Run voxkiln(const std::vector<std::string>& arguments) {
    return run_voxkiln::voxkiln(arguments, folder_.path());
  }
  TempFolder folder_;
};

struct ChipCase {
  std::vector<std::string> options;
  int rate;  // what the chip's clock and divider give
  bool adpcma;
};

TEST_F(ChipOptionTest, EachChipsFilePlaysOnItAtItsRate) {
  const ChipCase kCases[] = {
      {{"--chip", "msm6295"}, 7576, false},                               // 1 MHz / 132
      {{"--chip", "msm6295", "--clock", "4224000"}, 32000, false},        // / 132
      {{"--chip", "msm6295", "--clock", "1056000", "-r", "6400"}, 6400, false},  // -r picks / 165
      {{"--chip", "msm6295", "--clock", "1056000", "--pin7", "165"}, 6400, false},
      {{"--chip", "ym2610-adpcma"}, 18519, true},                         // 8 MHz / 432
      {{"--chip", "ym2610-adpcma", "-r", "44100"}, 18519, true},          // -r snaps to it
  };
  for (const ChipCase& c : kCases) {
    std::string name;
    for (const std::string& o : c.options) name += o + " ";
    SCOPED_TRACE(name);
    std::vector<std::string> encode = {"encode", "tone.wav", "-o", "chip.pcm", "-f"};
    encode.insert(encode.end(), c.options.begin(), c.options.end());
    const run_voxkiln::Run encoded = voxkiln(encode);
    ASSERT_EQ(encoded.exit_code, 0) << encoded.err;
    const test_files::Bytes bytes = test_files::ReadBytes(folder_ / "chip.pcm");
    int64_t wraps = 0;
    const std::vector<int32_t> played =
        c.adpcma ? chip_decoders::adpcma(bytes, &wraps) : chip_decoders::msm6295(bytes);
    EXPECT_EQ(wraps, 0);
    // 0.2 s of the tone at the chip's rate, half the accumulator's range.
    EXPECT_NEAR(static_cast<double>(played.size()), 0.2 * c.rate, 2);
    double power = 0;
    for (const int32_t v : played) power += static_cast<double>(v) * v;
    EXPECT_NEAR(std::sqrt(power / static_cast<double>(played.size())), 1024 / std::sqrt(2.0), 80);

    std::vector<std::string> decode = {"decode", "chip.pcm", "-o", "chip.wav", "-f"};
    decode.insert(decode.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(voxkiln(decode).exit_code, 0);
    const sound_fixtures::SoundData sound = sound_fixtures::read_sound(folder_ / "chip.wav");
    EXPECT_EQ(sound.rate, c.rate);
    ASSERT_EQ(sound.shorts.size(), played.size());
    for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(sound.shorts[i], played[i] * 16) << i;

    std::vector<std::string> info = {"info", "chip.pcm", "--json"};
    for (size_t i = 0; i < c.options.size(); ++i) {
      if (c.options[i] == "-r") ++i;  // info has no rate of its own to ask for
      else info.push_back(c.options[i]);
    }
    const run_voxkiln::Run facts = voxkiln(info);
    ASSERT_EQ(facts.exit_code, 0) << facts.err;
    EXPECT_NE(facts.out.find("\"chip\""), std::string::npos) << facts.out;
  }
}

TEST_F(ChipOptionTest, TheMsm6258IsTheDefault) {
  ASSERT_EQ(voxkiln({"encode", "tone.wav", "-o", "default.pcm"}).exit_code, 0);
  ASSERT_EQ(voxkiln({"encode", "tone.wav", "-o", "named.pcm", "--chip", "msm6258"}).exit_code, 0);
  EXPECT_EQ(test_files::ReadBytes(folder_ / "named.pcm"), test_files::ReadBytes(folder_ / "default.pcm"));
}

TEST_F(ChipOptionTest, OptionsThatDoNotFitTheChipAreUsageErrors) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> kCases = {
      {{"--chip", "msm9999"}, "--chip"},
      {{"--chip", "msm6295", "--pin7", "100"}, "--pin7"},
      {{"--chip", "ym2610-adpcma", "--clock", "4000000"}, "fixed clock"},
      {{"--chip", "ym2610-adpcma", "--pin7", "132"}, "MSM6295 only"},
      {{"--clock", "4000000"}, "MSM6295"},
      {{"--chip", "msm6295", "--mode", "seed"}, "best mode"},
      {{"--chip", "msm6295", "--model", "clamp10"}, "--model"},
      {{"--chip", "msm6295", "--nibble-order", "low"}, "--nibble-order"},
      {{"--chip", "ym2610-adpcma", "--use-clamp"}, "wraps"},
      {{"--chip", "msm6295", "--clock", "100000", "--pin7", "165"}, "606 Hz"},
  };
  for (const auto& [options, message] : kCases) {
    std::vector<std::string> arguments = {"encode", "tone.wav", "-o", "out.pcm"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const run_voxkiln::Run run = voxkiln(arguments);
    EXPECT_EQ(run.exit_code, 2) << options.back();
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.pcm"));
  }
}

}  // namespace
