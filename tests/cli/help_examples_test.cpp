// The examples of every command's help, run in the order `voxkiln --help`
// lists the commands, one after the other in one folder that holds only the
// sound files and lists they name: each succeeds, and none stands in the
// way of the next (an output that exists already, a file not yet made).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

using test_files::TempFolder;

// The example command lines of a help text: the lines under "Examples:"
// that start with the program's name, without the comment after two spaces.
// A line that pipes to another program (a player) is left out.
std::vector<std::string> examples_of(const std::string& help) {
  std::vector<std::string> lines;
  const size_t start = help.find("\nExamples:\n");
  if (start == std::string::npos) return lines;
  size_t at = start + 11;
  while (at < help.size()) {
    const size_t end = help.find('\n', at);
    std::string line = help.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? help.size() : end + 1;
    if (line.rfind("  voxkiln ", 0) != 0) continue;
    line = line.substr(2, line.find("  ", 2) == std::string::npos ? std::string::npos : line.find("  ", 2) - 2);
    if (line.find('|') == std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST(HelpExamples, RunInSequenceInAnEmptyFolder) {
  TempFolder folder;
  const int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  for (const char* name : {"voice.wav", "song.wav", "kick.wav"}) {
    sound_fixtures::write_sound(folder / name, format, 22050, 1, sound_fixtures::tone(4410, 22050, 300, 0.5));
  }
  std::filesystem::create_directory(folder / "drums");
  for (const char* name : {"drums/kick.flac", "drums/snare.flac"}) {
    sound_fixtures::write_sound(folder / name, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1,
                                sound_fixtures::tone(4410, 44100, 100, 0.5));
  }
  const std::string drums = "36=pcm/kick.pcm\n38=pcm/snare.pcm\n";
  test_files::WriteBytes(folder / "drums.pdl", test_files::Bytes(drums.begin(), drums.end()));
  const std::string song = "0=song.wav\n";
  test_files::WriteBytes(folder / "song.pdl", test_files::Bytes(song.begin(), song.end()));
  const std::string roms = "1=kick.wav\n2=voice.wav\n";
  for (const char* name : {"arcade.lst", "neo.lst"}) {
    test_files::WriteBytes(folder / name, test_files::Bytes(roms.begin(), roms.end()));
  }

  size_t run = 0;
  for (const char* command : {"encode", "decode", "info", "pdx build", "pdx list", "pdx extract", "report",
                              "rom build", "rom list", "rom extract"}) {
    std::vector<std::string> help_arguments{"help"};
    for (std::string rest = command; !rest.empty();) {
      const size_t space = rest.find(' ');
      help_arguments.push_back(rest.substr(0, space));
      rest = space == std::string::npos ? "" : rest.substr(space + 1);
    }
    const run_voxkiln::Run help = run_voxkiln::voxkiln(help_arguments, folder.path());
    ASSERT_EQ(help.exit_code, 0) << command;
    for (const std::string& example : examples_of(help.out)) {
      SCOPED_TRACE(example);
      // Through the shell, as a user types it: its patterns and redirections.
      const std::string line = "'" + std::string(VOXKILN_PROGRAM) + "'" + example.substr(7);
      const run_voxkiln::Run result = run_voxkiln::run("/bin/sh", {"-c", line}, folder.path());
      EXPECT_EQ(result.exit_code, 0) << result.err;
      ++run;
    }
  }
  // Every command's examples but the pipe into a player.
  EXPECT_GE(run, 15u);
}

}  // namespace
