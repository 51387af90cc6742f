// Rates on the command line and in lists: the chip's exact rates and names
// encode as its whole-hertz rates do, a rate the chip cannot play is warned
// about once per run, and --strict refuses it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

using test_files::TempFolder;

// The search resumes one character past each match, not past its end, so overlapping matches would
// count too: "aa" is found twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// googletest builds a new fixture for each test, so each starts with its own folder holding just
// tone.wav, and outputs of one test can't satisfy another.
class ChipRateTest : public testing::Test {
 protected:
  void SetUp() override {
    sound_fixtures::write_sound(folder_ / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                                sound_fixtures::tone(2205, 22050, 440.0, 0.5));
  }
  // Runs in the test's folder, which is why the tests can pass bare file names.
  run_voxkiln::Run voxkiln(const std::vector<std::string>& arguments) {
    return run_voxkiln::voxkiln(arguments, folder_.path());
  }
  TempFolder folder_;
};

TEST_F(ChipRateTest, ExactRatesAndNamesEncodeAsTheChipRate) {
  ASSERT_EQ(voxkiln({"encode", "tone.wav", "-r", "7813", "-o", "whole.pcm"}).exit_code, 0);
  const test_files::Bytes whole = test_files::ReadBytes(folder_ / "whole.pcm");
  for (const char* spelling : {"7812.5", "7.8k"}) {
    // Both spellings write other.pcm, so the second pass needs -f to replace the first one's
    // output.
    const run_voxkiln::Run run = voxkiln({"encode", "tone.wav", "-r", spelling, "-o", "other.pcm", "-f"});
    EXPECT_EQ(run.exit_code, 0) << spelling;
    // Empty standard error shows that the spelling drew no off-chip warning; equal bytes alone
    // would not.
    EXPECT_EQ(run.err, "") << spelling;
    EXPECT_EQ(test_files::ReadBytes(folder_ / "other.pcm"), whole) << spelling;
  }
}

TEST_F(ChipRateTest, AnOffChipRateWarnsOnceAndStrictRefusesIt) {
  const std::string warning =
      "warning: 8000 Hz is not a rate the chip plays (15625, 10417, 7813, 5208 or 3906 Hz); the nearest is 7813 Hz";
  const std::string list = "1=tone.wav rate=8000\n2=tone.wav rate=8000 gain=-3\n3=tone.wav\n";
  test_files::WriteBytes(folder_ / "kit.pdl", test_files::Bytes(list.begin(), list.end()));
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    const char* message;  // the whole first line of standard error
    const char* output;   // written, or not with a refusal
  };
  // Each case has its own output name, so a file left by an earlier run can't hide a refusal that
  // wrote one.
  const Case kCases[] = {
      {{"encode", "tone.wav", "-r", "8000", "-o", "a.pcm"}, 0, "voxkiln: encode: ", "a.pcm"},
      {{"encode", "tone.wav", "-r", "8000", "--strict", "-o", "b.pcm"}, 2, "voxkiln: encode: --rate: ", "b.pcm"},
      // Two lines at 8000 Hz: one warning, at the first.
      {{"pdx", "build", "kit.pdl", "-o", "c.pdx", "-q"}, 0, "voxkiln: kit.pdl:1: ", "c.pdx"},
      {{"pdx", "build", "kit.pdl", "-o", "d.pdx", "--strict"}, 1, "voxkiln: kit.pdl:1: ", "d.pdx"},
      {{"pdx", "build", "kit.pdl", "-o", "e.pdx", "-r", "8000", "-q"}, 0, "voxkiln: pdx build: ", "e.pdx"},
  };
  for (const Case& c : kCases) {
    const std::string what = c.arguments[0] + " " + c.arguments.back();
    const run_voxkiln::Run run = voxkiln(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << what << ": " << run.err;
    const std::string first = run.err.substr(0, run.err.find('\n'));
    // A refusal carries the same text without the leading "warning: ".
    const std::string problem = c.exit_code == 0 ? warning : warning.substr(std::string("warning: ").size());
    EXPECT_EQ(first, c.message + problem) << what;
    EXPECT_EQ(count(run.err, "is not a rate the chip plays"), c.exit_code == 1 ? 2u : 1u) << what << ": " << run.err;
    EXPECT_EQ(std::filesystem::exists(folder_ / c.output), c.exit_code == 0) << what;
  }
}

}  // namespace
