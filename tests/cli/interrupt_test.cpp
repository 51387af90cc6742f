// Ctrl-C while an output is being made: the program ends at once with
// 128 + SIGINT, even when it is blocked reading a pipe, the file it was to
// replace is unchanged, and no temporary file is left. And every command,
// blocked reading a pipe, ends promptly on SIGINT, SIGTERM and SIGHUP.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

using test_files::Bytes;
using test_files::TempFolder;

const Bytes kExisting = {0xAB, 0xCD, 0xEF, 0x01};

// Whether the program's temporary for "existing.pcm" is in the folder.
bool temporary_exists(const TempFolder& folder) {
  for (const std::string& name : folder.entries()) {
    if (name.rfind(".existing.pcm.voxkiln-", 0) == 0) return true;
  }
  return false;
}

enum class SourceKind { kPipe, kLongFile };

void PrintTo(SourceKind kind, std::ostream* os) { *os << (kind == SourceKind::kPipe ? "stalled pipe" : "long file"); }

class Interrupt : public ::testing::TestWithParam<SourceKind> {};

TEST_P(Interrupt, LeavesTheDestinationUnchangedAndNoTemporary) {
  TempFolder folder;
  test_files::WriteBytes(folder / "existing.pcm", kExisting);
  int pipe_writer = -1;
  if (GetParam() == SourceKind::kPipe) {
    // A source that delivers its header and a little audio, then stalls.
    ASSERT_EQ(mkfifo((folder / "source.wav").c_str(), 0600), 0);
    pipe_writer = open((folder / "source.wav").c_str(), O_RDWR);
    ASSERT_GE(pipe_writer, 0);
    sound_fixtures::write_sound(folder / "start.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1,
                                sound_fixtures::tone(44100, 44100, 440, 0.5));
    const Bytes start = test_files::ReadBytes(folder / "start.wav");
    ASSERT_EQ(write(pipe_writer, start.data(), 4096), 4096);
  } else {
    // Ten minutes at 48000 Hz: about a second's work.
    sound_fixtures::write_sound(folder / "source.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1,
                                sound_fixtures::tone(600 * 48000, 48000, 440, 0.5));
  }

  run_voxkiln::Child child(VOXKILN_PROGRAM, {"encode", "source.wav", "-o", "existing.pcm", "-f"},
                           folder.path(), folder.path());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!temporary_exists(folder) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(temporary_exists(folder)) << "the output was never begun";
  child.signal(SIGINT);
  const run_voxkiln::Run run = child.wait(std::chrono::seconds(30));
  if (pipe_writer >= 0) close(pipe_writer);

  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 128 + SIGINT) << run.err;
  EXPECT_NE(run.err.find("voxkiln: interrupted"), std::string::npos) << run.err;
  EXPECT_EQ(test_files::ReadBytes(folder / "existing.pcm"), kExisting);
  EXPECT_FALSE(temporary_exists(folder));
  std::filesystem::remove(folder / "start.wav");
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"existing.pcm", "source.wav"}));
}

INSTANTIATE_TEST_SUITE_P(Sources, Interrupt, ::testing::Values(SourceKind::kPipe, SourceKind::kLongFile),
                         [](const auto& test) { return test.param == SourceKind::kPipe ? "stalled_pipe" : "long_file"; });

struct BlockedCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> pipes;  // made as pipes that never deliver
};

void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.name; }

const BlockedCase kBlockedCases[] = {
    {"pdx_list", {"pdx", "list", "pipe.pdx"}, {"pipe.pdx"}},
    {"pdx_extract", {"pdx", "extract", "pipe.pdx"}, {"pipe.pdx"}},
    {"pdx_build", {"pdx", "build", "pipe.pdl"}, {"pipe.pdl"}},
    {"encode", {"encode", "pipe.wav", "-o", "out.pcm"}, {"pipe.wav"}},
    {"decode", {"decode", "pipe.pcm", "-o", "out.wav"}, {"pipe.pcm"}},
    {"info", {"info", "pipe.wav"}, {"pipe.wav"}},
    {"report", {"report", "pipe.wav", "pipe.pcm"}, {"pipe.pcm", "pipe.wav"}},
};

class BlockedRead : public ::testing::TestWithParam<std::tuple<BlockedCase, int>> {};

TEST_P(BlockedRead, EndsPromptlyWithTheSignalsStatus) {
  const auto& [command, signal_number] = GetParam();
  TempFolder folder;
  // Held open for writing and never written: the program's reads block.
  std::vector<int> holders;
  for (const std::string& pipe : command.pipes) {
    ASSERT_EQ(mkfifo((folder / pipe).c_str(), 0600), 0);
    holders.push_back(open((folder / pipe).c_str(), O_RDWR));
    ASSERT_GE(holders.back(), 0);
  }
  run_voxkiln::Child child(VOXKILN_PROGRAM, command.arguments, folder.path(), folder.path());
  // Long enough for the program to reach its first read.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto sent = std::chrono::steady_clock::now();
  child.signal(signal_number);
  const run_voxkiln::Run run = child.wait(std::chrono::seconds(20));
  const auto took = std::chrono::steady_clock::now() - sent;
  for (const int holder : holders) close(holder);

  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 128 + signal_number) << run.err;
  EXPECT_NE(run.err.find("voxkiln: interrupted"), std::string::npos) << run.err;
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(folder.entries(), command.pipes);
}

INSTANTIATE_TEST_SUITE_P(Commands, BlockedRead,
                         ::testing::Combine(::testing::ValuesIn(kBlockedCases),
                                            ::testing::Values(SIGINT, SIGTERM, SIGHUP)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) + "_" +
                                  std::to_string(std::get<1>(test.param));
                         });

}  // namespace
