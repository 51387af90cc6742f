// A batch of 50 files: eight workers give the same files, the same bytes and
// the same messages as one, and the one unreadable file among them fails
// alone, with one line, a closing line and exit status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

using test_files::TempFolder;

TEST(Batch, EightWorkersGiveWhatOneGivesAndABadFileFailsAlone) {
  TempFolder folder;
  std::vector<std::string> inputs;
  for (int i = 0; i < 50; ++i) {
    if (i == 23) {
      test_files::WriteBytes(folder / "broken.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'j', 'u', 'n', 'k'});
      inputs.push_back("broken.wav");
      continue;
    }
    // Files of different lengths, rates and widths, so that the workers
    // finish them out of order.
    const std::string name = "take" + std::to_string(i) + (i % 3 == 0 ? ".flac" : ".wav");
    const int rate = i % 2 ? 44100 : 22050;
    const int format = i % 3 == 0 ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16 : SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    const int64_t frames = rate / 10 + (i * 7919) % (rate / 2);
    sound_fixtures::write_sound(folder / name, format, rate, 1, sound_fixtures::tone(frames, rate, 200.0 + 37 * i, 0.6));
    inputs.push_back(name);
  }
  std::filesystem::create_directory(folder / "one");
  std::filesystem::create_directory(folder / "eight");

  auto run_with = [&](const std::string& jobs, const std::string& out) {
    std::vector<std::string> arguments{"encode", "-j", jobs, "-d", out};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    return run_voxkiln::voxkiln(arguments, folder.path());
  };
  const run_voxkiln::Run one = run_with("1", "one");
  const run_voxkiln::Run eight = run_with("8", "eight");

  EXPECT_EQ(one.exit_code, 1);
  EXPECT_EQ(eight.exit_code, 1);
  EXPECT_EQ(eight.err, one.err);
  EXPECT_EQ(eight.out, one.out);
  EXPECT_EQ(std::count(one.err.begin(), one.err.end(), '\n'), 2) << one.err;
  EXPECT_EQ(one.err.rfind("voxkiln: broken.wav: ", 0), 0u) << one.err;
  EXPECT_NE(one.err.find("voxkiln: 1 of 50 files failed; 49 converted\n"), std::string::npos) << one.err;

  const std::vector<std::string> written_one = test_files::FolderEntries(folder / "one");
  const std::vector<std::string> written_eight = test_files::FolderEntries(folder / "eight");
  ASSERT_EQ(written_one.size(), 49u);
  EXPECT_EQ(written_eight, written_one);
  for (const std::string& name : written_one) {
    SCOPED_TRACE(name);
    const test_files::Bytes bytes = test_files::ReadBytes(folder / ("one/" + name));
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes == test_files::ReadBytes(folder / ("eight/" + name)));
  }
}

// A file named twice (as written, through "./" and by a hard link) is
// converted once, and a -d folder that is not there is made, said once.
TEST(Batch, AFileNamedTwiceIsConvertedOnceIntoAFolderMadeForIt) {
  TempFolder folder;
  sound_fixtures::write_sound(folder / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                              sound_fixtures::tone(2205, 22050, 440, 0.5));
  std::filesystem::create_hard_link(folder / "tone.wav", folder / "same.wav");
  sound_fixtures::write_sound(folder / "other.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                              sound_fixtures::tone(2205, 22050, 300, 0.5));
  const run_voxkiln::Run run = run_voxkiln::voxkiln(
      {"encode", "tone.wav", "./tone.wav", "same.wav", "other.wav", "tone.wav", "-d", "out/pcm", "-j", "4"},
      folder.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "voxkiln: out/pcm: folder created\n");
  EXPECT_EQ(test_files::FolderEntries(folder / "out/pcm"), (std::vector<std::string>{"other.pcm", "tone.pcm"}));

  // Named twice with -o: one input, one output.
  const run_voxkiln::Run single = run_voxkiln::voxkiln({"decode", "out/pcm/tone.pcm", "out//pcm/tone.pcm", "-o", "t.wav"},
                                                       folder.path());
  EXPECT_EQ(single.exit_code, 0) << single.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "t.wav"));
}

// A run stopped part way (by Ctrl-C) is finished by running it again with
// -n: the outputs there are left as they are and count as done, the missing
// ones are made. Without -n each existing output is a failure.
TEST(Batch, SkipExistingFinishesARunStoppedPartWay) {
  TempFolder folder;
  std::vector<std::string> arguments{"encode", "-d", "pcm"};
  for (const std::string name : {"a", "b", "c"}) {
    sound_fixtures::write_sound(folder / (name + ".wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                                sound_fixtures::tone(2205, 22050, 300, 0.5));
    arguments.push_back(name + ".wav");
  }
  ASSERT_EQ(run_voxkiln::voxkiln(arguments, folder.path()).exit_code, 0);
  const test_files::Bytes made = test_files::ReadBytes(folder / "pcm/c.pcm");
  std::filesystem::remove(folder / "pcm/c.pcm");
  test_files::WriteBytes(folder / "pcm/a.pcm", {1, 2, 3});

  const run_voxkiln::Run again = run_voxkiln::voxkiln(arguments, folder.path());
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("voxkiln: 2 of 3 files failed; 1 converted"), std::string::npos) << again.err;
  std::filesystem::remove(folder / "pcm/c.pcm");

  arguments.push_back("-n");
  const run_voxkiln::Run skipping = run_voxkiln::voxkiln(arguments, folder.path());
  EXPECT_EQ(skipping.exit_code, 0) << skipping.err;
  EXPECT_EQ(skipping.err, "");
  EXPECT_EQ(test_files::ReadBytes(folder / "pcm/a.pcm"), (test_files::Bytes{1, 2, 3}));
  EXPECT_EQ(test_files::ReadBytes(folder / "pcm/c.pcm"), made);

  arguments.push_back("-f");
  EXPECT_EQ(run_voxkiln::voxkiln(arguments, folder.path()).exit_code, 2);
}

// Standard input named twice is read once by every command that takes a
// list; a command whose two inputs would both be it is refused.
TEST(Batch, StandardInputNamedTwiceIsReadOnce) {
  TempFolder folder;
  ASSERT_TRUE(run_voxkiln::make_one_of_each(folder.path(), 22050));
  const struct {
    std::vector<std::string> arguments;
    const char* input;
    int exit_code;
    const char* out;  // once in standard output
  } cases[] = {
      {{"info", "-", "-"}, "tone.wav", 0, "1.000 s (22050 frames)"},
      {{"info", "--json", "-", "-"}, "tone.wav", 0, "\"frames\": 22050"},
      {{"pdx", "list", "-", "-"}, "bank.pdx", 0, "-: 1 bank, 1 note"},
      {{"report", "-", "-"}, "tone.wav", 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    const run_voxkiln::Run run = run_voxkiln::voxkiln_reading(c.arguments, folder.path(), folder / c.input);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    if (c.out == nullptr) {
      EXPECT_NE(run.err.find("cannot both be standard input"), std::string::npos) << run.err;
      continue;
    }
    const size_t first = run.out.find(c.out);
    EXPECT_NE(first, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(c.out, first + 1), std::string::npos) << run.out;
  }
}

}  // namespace
