// voxkiln rom build, list and extract as a user runs them: a ROM from a list
// whose phrase data is what encode makes for the chip, read back by rom list
// and by the test's own reader of the published layout; the ADPCM-A's map
// beside its ROM; hostile lists and ROMs refused with a message, a non-zero
// exit and nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"
#include "support/rom_readers.h"

namespace {

using test_files::Bytes;
using test_files::TempFolder;

// Runs the rom commands end to end in a temporary folder and judges them by exit code, message
// text and the bytes left on disk. SetUp writes two short sounds, each test adds its own list or
// ROM files, and the voxkiln helper then runs the program inside that folder, so arguments use
// bare file names while the checks read the same files through folder_. Expected phrase data comes
// from a separate encode run with the same chip options, not from stored bytes. GoogleTest builds
// a new fixture for each test, so no test sees another's files.
class RomCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    sound_fixtures::write_sound(folder_ / "kick.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                                sound_fixtures::tone(2205, 22050, 90.0, 0.7));
    sound_fixtures::write_sound(folder_ / "beep.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                                sound_fixtures::tone(1500, 22050, 880.0, 0.4));
  }
  run_voxkiln::Run voxkiln(const std::vector<std::string>& arguments) {
    return run_voxkiln::voxkiln(arguments, folder_.path());
  }
  // Writes the text byte for byte and adds no line end, so each list carries its own.
  void write_list(const std::string& name, const std::string& text) {
    test_files::WriteBytes(folder_ / name, Bytes(text.begin(), text.end()));
  }
  TempFolder folder_;
};

TEST_F(RomCommandTest, AnMsm6295RomHoldsWhatEncodeMakesForTheChip) {
  // Phrases 1 and 9 share a source with the same settings, and the gap in the numbers shows that
  // phrases keep their list number rather than their position.
  write_list("a.lst", "1=kick.wav\n7=beep.wav gain=-6\n9=kick.wav\n");
  const run_voxkiln::Run built = voxkiln({"rom", "build", "a.lst", "--chip", "msm6295", "--clock", "1056000", "-o", "a.rom"});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  // Chip, clock and gain must match the build and the list, because the results are compared byte
  // for byte.
  ASSERT_EQ(voxkiln({"encode", "kick.wav", "-o", "kick.pcm", "--chip", "msm6295", "--clock", "1056000"}).exit_code, 0);
  ASSERT_EQ(voxkiln({"encode", "beep.wav", "-o", "beep.pcm", "--chip", "msm6295", "--clock", "1056000", "--gain", "-6"}).exit_code, 0);
  const Bytes rom = test_files::ReadBytes(folder_ / "a.rom");
  const auto phrases = rom_readers::msm6295_phrases(rom);
  ASSERT_EQ(phrases.size(), 3u);
  const Bytes kick = test_files::ReadBytes(folder_ / "kick.pcm");
  EXPECT_EQ(phrases.at(1), kick);
  EXPECT_EQ(phrases.at(7), test_files::ReadBytes(folder_ / "beep.pcm"));
  EXPECT_EQ(phrases.at(9), kick);
  // 1024 bytes of phrase table come first, then the kick and the beep; storing phrase 9 separately
  // would add a second kick.size().
  EXPECT_EQ(rom.size(), 1024 + kick.size() + phrases.at(7).size());  // the kick once

  const run_voxkiln::Run listed = voxkiln({"rom", "list", "a.rom", "--chip", "msm6295"});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  for (const char* phrase : {"phrase 1:", "phrase 7:", "phrase 9:"}) EXPECT_NE(listed.out.find(phrase), std::string::npos) << listed.out;

  ASSERT_EQ(voxkiln({"rom", "extract", "a.rom", "--chip", "msm6295", "-d", "out"}).exit_code, 0);
  EXPECT_EQ(test_files::ReadBytes(folder_ / "out/phrase_1.pcm"), kick);
}

TEST_F(RomCommandTest, AnAdpcmARomHasItsMapBesideIt) {
  write_list("n.lst", "0=kick.wav\n1=beep.wav\n");
  const run_voxkiln::Run built = voxkiln({"rom", "build", "n.lst", "--chip", "ym2610-adpcma", "-o", "n.rom"});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  ASSERT_EQ(voxkiln({"encode", "kick.wav", "-o", "kick.pcm", "--chip", "ym2610-adpcma"}).exit_code, 0);
  const Bytes rom = test_files::ReadBytes(folder_ / "n.rom");
  EXPECT_EQ(rom.size() % 256, 0u);
  const std::string header = test_files::ReadText(folder_ / "n.h");
  const std::string assembler = test_files::ReadText(folder_ / "n.inc");
  unsigned start = 0, end = 0;
  const size_t at = header.find("#define ADPCMA_KICK_START");
  ASSERT_NE(at, std::string::npos) << header;
  // The END define has to follow START directly for both numbers to be read; a result of 2 means
  // both were.
  ASSERT_EQ(std::sscanf(header.c_str() + at, "#define ADPCMA_KICK_START 0x%x\n#define ADPCMA_KICK_END 0x%x", &start, &end), 2)
      << header;
  const Bytes kick = test_files::ReadBytes(folder_ / "kick.pcm");
  const Bytes stored = rom_readers::adpcma_sample(rom, start, end);
  // A sample is filled up to whole 256-byte blocks: 900 bytes would give 1155 / 256 = 4 blocks, so
  // 1024 bytes, while 1024 stays 1024.
  ASSERT_EQ(stored.size(), (kick.size() + 255) / 256 * 256);
  // Compares only the encoded bytes, not the filling after them. The size assertion above keeps
  // this from reading past the end of stored.
  EXPECT_TRUE(std::equal(kick.begin(), kick.end(), stored.begin()));
  EXPECT_NE(assembler.find("ADPCMA_BEEP_END equ $"), std::string::npos) << assembler;

  const run_voxkiln::Run listed = voxkiln({"rom", "list", "n.rom", "--chip", "ym2610-adpcma"});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("KICK:"), std::string::npos) << listed.out;
}

TEST_F(RomCommandTest, HostileListsAreRefusedAndNothingIsWritten) {
  // Each pair is a list and a text its error must contain. An entry takes 8 bytes at 8 * phrase,
  // so phrase 127 ends the 1024-byte table and 128 would start just past it.
  const std::vector<std::pair<std::string, std::string>> kLists = {
      {"1=missing.wav\n", "missing.wav"},
      {"128=kick.wav\n", "phrase 128"},
      {"1=kick.wav rate=15625\n", "rate="},
      {"1=kick.wav mode=seed\n", "mode="},
      {"1=kick.wav volume=banana\n", "volume"},
      {"* nothing but a comment\n", "defines no sample"},
  };
  for (const auto& [list, message] : kLists) {
    write_list("bad.lst", list);
    const run_voxkiln::Run run = voxkiln({"rom", "build", "bad.lst", "--chip", "msm6295", "-o", "bad.rom"});
    EXPECT_EQ(run.exit_code, 1) << list;
    EXPECT_NE(run.err.find(message), std::string::npos) << list << run.err;
    // Holds only while nothing has created bad.rom, so the step below that writes one must stay
    // after this loop.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "bad.rom")) << list;
  }
  // Too much for the chip: refused naming the phrase, after encoding (an
  // ADPCM file that fills all the room beside the table, and then one more).
  test_files::WriteBytes(folder_ / "long.pcm", Bytes(256 * 1024 - 1024, 0x11));
  write_list("long.lst", "1=kick.wav\n2=long.pcm\n");
  const run_voxkiln::Run full = voxkiln({"rom", "build", "long.lst", "--chip", "msm6295", "-o", "long.rom"});
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_NE(full.err.find("long.lst:2: phrase 2"), std::string::npos) << full.err;
  EXPECT_FALSE(std::filesystem::exists(folder_ / "long.rom"));
  // An existing ROM is not replaced by a failed build, nor without -f.
  write_list("good.lst", "1=kick.wav\n");
  test_files::WriteBytes(folder_ / "bad.rom", Bytes{1, 2, 3});
  // The list is a valid one, so the file already there is what stops this build.
  EXPECT_EQ(voxkiln({"rom", "build", "good.lst", "--chip", "msm6295", "-o", "bad.rom"}).exit_code, 1);
  EXPECT_EQ(test_files::ReadBytes(folder_ / "bad.rom"), (Bytes{1, 2, 3}));
  // A chip without ROMs is a usage error.
  EXPECT_EQ(voxkiln({"rom", "build", "good.lst", "--chip", "msm6258"}).exit_code, 2);
}

TEST_F(RomCommandTest, HostileRomsAreRefusedWithAMessage) {
  // 100 bytes cannot hold the 1024-byte table.
  test_files::WriteBytes(folder_ / "short.rom", Bytes(100, 0));
  Bytes broken(2048, 0);
  // Bytes 26 and 27 are the low byte of the start address and the high byte of the end address,
  // giving 0x000010 and 0x7F0000 in a ROM of 2048 bytes.
  broken[8 * 3 + 2] = 0x10, broken[8 * 3 + 3] = 0x7F;  // phrase 3 ends far beyond the ROM
  test_files::WriteBytes(folder_ / "broken.rom", broken);
  // One byte more than the 256 KiB the chip can address.
  test_files::WriteBytes(folder_ / "huge.rom", Bytes(256 * 1024 + 1, 0));
  // Two whole 256-byte blocks with no nomap.h beside them, so the error must name the absent map.
  test_files::WriteBytes(folder_ / "nomap.rom", Bytes(512, 0x80));
  const std::vector<std::pair<std::vector<std::string>, std::string>> kCases = {
      {{"short.rom", "--chip", "msm6295"}, "phrase table"},
      {{"broken.rom", "--chip", "msm6295"}, "phrase 3"},
      {{"huge.rom", "--chip", "msm6295"}, "huge.rom"},
      {{"nomap.rom", "--chip", "ym2610-adpcma"}, "nomap.h"},
  };
  for (const char* command : {"list", "extract"}) {
    for (const auto& [arguments, message] : kCases) {
      std::vector<std::string> line = {"rom", command};
      line.insert(line.end(), arguments.begin(), arguments.end());
      // Only extract is given an output folder; both commands must refuse the same ROMs with the
      // same key text.
      if (std::string(command) == "extract") line.insert(line.end(), {"-d", "x"});
      const run_voxkiln::Run run = voxkiln(line);
      EXPECT_EQ(run.exit_code, 1) << command << " " << arguments[0];
      EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
  }
}

}  // namespace
