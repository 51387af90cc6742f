// The faults a user meets, through the real program with the real engine
// beside it: destinations that cannot be written, a source that is its own
// destination, and damaged or unusual WAVE files. For each: the message, the
// exit status, and that the folder the program worked in (an existing
// destination included) is left exactly as it was. Files laid out
// differently but holding the same sound convert to the same bytes as the
// plain file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/riff_builder.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using riff_builder::Bytes;
using riff_builder::ExtensibleFormatData;
using riff_builder::FormatData;
using riff_builder::Pcm16;
using riff_builder::RiffBuilder;
using test_files::TempFolder;

constexpr uint32_t kRate = 44100;
// A folder (or program) anyone may enter (or run) and read, only its owner
// change.
constexpr fs::perms kOpenFolder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;

std::vector<int16_t> Sound() {
  std::vector<int16_t> samples(3000);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>((i * 4111 % 40000) - 20000);
  }
  return samples;
}

Bytes FormatChunkData(size_t length = 16) { return FormatData(1, 1, kRate, 16, length); }

// The plain file every well-formed variant below must convert like.
Bytes PlainWave() { return riff_builder::SimpleWave(kRate, Sound()); }

// What an earlier run left at the destination.
Bytes OldDestination() { return Bytes(777, 0x5A); }

// Everything under a folder: for each entry its kind and, for files, the
// bytes, so that any change (a replaced or truncated file, a temporary left
// behind, a device turned into a file) shows as a difference.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    const fs::file_status status = entry.symlink_status();
    std::string& value = entries[name];
    if (fs::is_symlink(status)) {
      value = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      value = "folder";
    } else if (fs::is_regular_file(status)) {
      const Bytes bytes = test_files::ReadBytes(entry.path().string());
      value = "file " + std::string(bytes.begin(), bytes.end());
    } else if (fs::is_character_file(status)) {
      value = "character device";
    } else if (fs::is_fifo(status)) {
      value = "named pipe";
    } else {
      value = "other";
    }
  }
  return entries;
}

// Makes every folder under folder writable again, so that it can be removed.
void MakeWritable(const fs::path& folder) {
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_directory() && !entry.is_symlink()) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
  }
}

// The program and the engine library copied into a folder of their own
// that any user may run them from.
class Installation {
 public:
  Installation() {
    fs::permissions(folder_.path(), kOpenFolder);
    for (const auto& [from, to] : {std::pair{VOXKILNWIN_PROGRAM, "voxkilnwin"}, std::pair{VOXKILN_LIBRARY, "libvoxkiln.so"}}) {
      fs::copy_file(from, folder_.path() / to);
      fs::permissions(folder_.path() / to, kOpenFolder);
    }
  }
  std::string program() const { return folder_ / "voxkilnwin"; }

 private:
  TempFolder folder_;
};

// One run in a fresh working folder that others may enter, with the
// destination "out.pcm" already holding an earlier result.
class UserFaultTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    installation_ = std::make_unique<Installation>();
    TempFolder folder;
    test_files::WriteBytes(folder / "plain.wav", PlainWave());
    const run_program::ProgramRun run = run_program::RunProgram(
        installation_->program(), {"plain.wav", "plain.pcm", "15625", "256"}, folder.path().string(),
        folder.path().string());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    reference_ = test_files::ReadBytes(folder / "plain.pcm");
  }
  static void TearDownTestSuite() { installation_.reset(); }

  void SetUp() override {
    fs::permissions(work_.path(), kOpenFolder);
    Write("out.pcm", OldDestination());
  }
  void TearDown() override { MakeWritable(work_.path()); }

  run_program::ProgramRun Run(const std::string& source, const std::string& destination,
                         bool unprivileged = false) {
    return run_program::RunProgram(installation_->program(), {source, destination, "15625", "256"},
                                   work_.path().string(), captures_.path().string(), {}, unprivileged);
  }

  void Write(const std::string& name, const Bytes& bytes) { test_files::WriteBytes(work_ / name, bytes); }

  static std::unique_ptr<Installation> installation_;
  static Bytes reference_;
  TempFolder work_;
  TempFolder captures_;
};

std::unique_ptr<Installation> UserFaultTest::installation_;
Bytes UserFaultTest::reference_;

// ------------------------------------------------------------ WAVE layouts

struct SourceCase {
  const char* name;
  Bytes file;           // written as "src.wav"
  const char* message;  // all of standard error; nullptr: converts like the plain file
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

Bytes Truncated(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

std::vector<SourceCase> SourceCases() {
  const Bytes samples = Pcm16(Sound());
  const Bytes plain = PlainWave();
  // Offsets in the plain file: RIFF header 12, "fmt " header 8 + 16 bytes,
  // "data" header 8.
  const size_t data_header = 12 + 8 + 16;
  const auto wave_with_format = [&](size_t length) {
    return RiffBuilder().Chunk("fmt ", FormatChunkData(length)).Chunk("data", samples).Wave();
  };
  const auto declaring_data = [&](uint32_t declared) {
    Bytes hundred(64, 0x11);
    return RiffBuilder().Chunk("fmt ", FormatChunkData()).Declaring("data", declared, hundred).Wave();
  };
  Bytes odd_data = samples;
  odd_data.push_back(0x7F);  // a lone byte after the last whole sample
  const char* const not_supported = "Not support format. [src.wav]\n";
  const char* const not_supported_layout =
      "Not support format. [src.wav]\n"
      "voxkilnwin takes 16-bit mono PCM WAVE files; voxkiln encode converts other layouts.\n";
  const char* const too_large = "Source data too large. [src.wav]\n";
  const auto with_format = [&](const Bytes& format) {
    return RiffBuilder().Chunk("fmt ", format).Chunk("data", samples).Wave();
  };

  return {
      {"truncated_in_riff_header", Truncated(plain, 6), not_supported},
      {"truncated_before_form_type", Truncated(plain, 10), not_supported},
      {"truncated_in_fmt_header", Truncated(plain, 12 + 5), not_supported},
      {"truncated_in_fmt_data", Truncated(plain, 12 + 8 + 10), not_supported},
      {"truncated_in_data_header", Truncated(plain, data_header + 6), not_supported},
      {"data_declaring_4_gb_in_100_bytes", declaring_data(0xFFFFFFFFu), too_large},
      {"data_declaring_2_gb_in_100_bytes", declaring_data(0x80000000u), too_large},
      {"fmt_of_0_bytes", wave_with_format(0), not_supported},
      {"fmt_of_2_bytes", wave_with_format(2), not_supported},
      // Without the sample width the samples are not known to be 16-bit.
      {"fmt_of_14_bytes", wave_with_format(14), not_supported_layout},
      {"fmt_of_16_bytes", wave_with_format(16), nullptr},
      {"fmt_of_18_bytes", wave_with_format(18), nullptr},
      {"fmt_of_40_bytes", wave_with_format(40), nullptr},
      {"odd_chunk_and_its_pad_byte",
       RiffBuilder().Chunk("fmt ", FormatChunkData()).Chunk("LIST", {'I', 'N', 'F', 'O', 'x'}).Chunk("data", samples).Wave(),
       nullptr},
      {"odd_fmt_and_its_pad_byte", wave_with_format(17), nullptr},
      {"odd_data_with_a_lone_byte",
       RiffBuilder().Chunk("fmt ", FormatChunkData()).Chunk("data", odd_data).Wave(), nullptr},
      {"odd_chunk_without_its_pad_byte",
       RiffBuilder().Chunk("fmt ", FormatChunkData()).Declaring("LIST", 5, {'I', 'N', 'F', 'O', 'x'}).Chunk("data", samples).Wave(),
       not_supported},
      {"several_fmt_chunks_first_counts",
       RiffBuilder().Chunk("fmt ", FormatChunkData()).Chunk("fmt ", FormatData(1, 2, 8000, 8)).Chunk("data", samples).Wave(),
       nullptr},
      {"several_data_chunks_first_counts",
       RiffBuilder().Chunk("fmt ", FormatChunkData()).Chunk("data", samples).Chunk("data", Bytes(5000, 0x33)).Wave(),
       nullptr},
      {"data_before_fmt",
       RiffBuilder().Chunk("data", samples).Chunk("fmt ", FormatChunkData()).Wave(), not_supported},
      {"riff_size_beyond_the_file", RiffBuilder().Chunk("fmt ", FormatChunkData()).Chunk("data", samples).Wave(0x7FFFFFF0u),
       nullptr},
      {"riff_size_ending_before_data",
       RiffBuilder().Chunk("fmt ", FormatChunkData()).Chunk("data", samples).Wave(4 + 8 + 16), not_supported},
      {"riff_size_zero", RiffBuilder().Chunk("fmt ", FormatChunkData()).Chunk("data", samples).Wave(0),
       not_supported},
      // Layouts other than 16-bit mono PCM, which would be read as noise.
      {"pcm_24_bit", with_format(FormatData(riff_builder::kTagPcm, 1, kRate, 24)), not_supported_layout},
      {"pcm_32_bit", with_format(FormatData(riff_builder::kTagPcm, 1, kRate, 32)), not_supported_layout},
      {"float_32_bit", with_format(FormatData(riff_builder::kTagFloat, 1, kRate, 32)), not_supported_layout},
      {"float_tag_16_bit", with_format(FormatData(riff_builder::kTagFloat, 1, kRate, 16)), not_supported_layout},
      {"ima_adpcm", with_format(FormatData(riff_builder::kTagImaAdpcm, 1, kRate, 4, 20)), not_supported_layout},
      {"four_channels", with_format(FormatData(riff_builder::kTagPcm, 4, kRate, 16)), not_supported_layout},
      {"no_channels", with_format(FormatData(riff_builder::kTagPcm, 0, kRate, 16)), not_supported_layout},
      {"tag_zero", with_format(FormatData(0, 1, kRate, 16)), not_supported_layout},
      {"extensible_float",
       with_format(ExtensibleFormatData(riff_builder::kTagFloat, 1, kRate, 32)), not_supported_layout},
      {"extensible_pcm_16_bit_mono", with_format(ExtensibleFormatData(riff_builder::kTagPcm, 1, kRate, 16)),
       nullptr},
  };
}

class SourceLayoutTest : public UserFaultTest, public testing::WithParamInterface<SourceCase> {};

TEST_P(SourceLayoutTest, RefusedWithItsMessageOrConvertedLikeThePlainFile) {
  const SourceCase& c = GetParam();
  Write("src.wav", c.file);
  auto expected = Snapshot(work_.path());

  const run_program::ProgramRun run = Run("src.wav", "out.pcm");

  ASSERT_FALSE(run.timed_out);
  if (c.message == nullptr) {
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    expected["out.pcm"] = "file " + std::string(reference_.begin(), reference_.end());
  } else {
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, c.message);
  }
  EXPECT_EQ(Snapshot(work_.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Wave, SourceLayoutTest, testing::ValuesIn(SourceCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// ------------------------------------------------- where things cannot go

struct PlaceCase {
  const char* name;
  // Lays out the working folder beside "src.wav" and "out.pcm"; returns the
  // source and destination arguments, or nothing when this system cannot
  // make the case.
  std::function<std::optional<std::pair<std::string, std::string>>(const fs::path& work)> prepare;
  // All of standard error, "$dst" standing for the destination argument.
  const char* message;
  bool unprivileged;  // run as a user that file permissions bind
};

std::string WithDestination(std::string message, const std::string& destination) {
  const std::string placeholder = "$dst";
  const size_t at = message.find(placeholder);
  if (at != std::string::npos) message.replace(at, placeholder.size(), destination);
  return message;
}

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

using Arguments = std::optional<std::pair<std::string, std::string>>;

// A device that refuses every write as a full disk does. Made in the
// working folder where this system allows it (as root), so that the
// system's own /dev/full is never the one at stake; else that one.
std::string FullDevice(const fs::path& work) {
  const std::string node = (work / "full").string();
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
    const int probe = open(node.c_str(), O_WRONLY);
    if (probe >= 0) {
      close(probe);
      return "full";
    }
    fs::remove(node);
  }
  return "/dev/full";
}

std::vector<PlaceCase> PlaceCases() {
  const auto write_old = [](const fs::path& path) { test_files::WriteBytes(path.string(), OldDestination()); };
  return {
      {"source_not_readable",
       [](const fs::path& work) -> Arguments {
         fs::permissions(work / "src.wav", fs::perms::owner_read | fs::perms::owner_write);
         return {{"src.wav", "out.pcm"}};
       },
       "Can not read source file. [src.wav]\nPermission denied\n", true},
      {"destination_in_missing_folder",
       [](const fs::path&) -> Arguments { return {{"src.wav", "missing/out.pcm"}}; },
       "Can not write destination file. [missing/out.pcm]\nNo such file or directory\n", false},
      {"destination_in_read_only_folder",
       [write_old](const fs::path& work) -> Arguments {
         // Whatever the umask, the other user may read the source.
         fs::permissions(work / "src.wav", fs::perms::owner_read | fs::perms::owner_write |
                                               fs::perms::group_read | fs::perms::others_read);
         fs::create_directory(work / "locked");
         write_old(work / "locked" / "out.pcm");
         fs::permissions(work / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                              fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
         return {{"src.wav", "locked/out.pcm"}};
       },
       "Can not write destination file. [locked/out.pcm]\nPermission denied\n", true},
      {"destination_is_a_folder",
       [write_old](const fs::path& work) -> Arguments {
         fs::create_directory(work / "taken.pcm");
         write_old(work / "taken.pcm" / "inside");
         return {{"src.wav", "taken.pcm"}};
       },
       "Can not write destination file. [taken.pcm]\nIs a directory\n", false},
      {"destination_is_the_working_folder", [](const fs::path&) -> Arguments { return {{"src.wav", "."}}; },
       "Can not write destination file. [.]\nIs a directory\n", false},
      {"destination_links_to_a_folder",
       [](const fs::path& work) -> Arguments {
         fs::create_directory(work / "folder");
         fs::create_directory_symlink("folder", work / "link.pcm");
         return {{"src.wav", "link.pcm"}};
       },
       "Can not write destination file. [link.pcm]\nIs a directory\n", false},
      {"destination_on_a_full_disk",
       [](const fs::path& work) -> Arguments { return {{"src.wav", FullDevice(work)}}; },
       "Can not write destination file. [$dst]\nNo space left on device\n", false},
      {"destination_pipe_without_reader",
       [](const fs::path& work) -> Arguments {
         if (mkfifo((work / "pipe.pcm").c_str(), 0666) != 0) return std::nullopt;
         return {{"src.wav", "pipe.pcm"}};
       },
       "Can not write destination file. [pipe.pcm]\nNo such device or address\n", false},
      {"source_is_its_destination",
       [](const fs::path&) -> Arguments { return {{"src.wav", "src.wav"}}; },
       "Source and destination are the same file. [src.wav]\n", false},
      {"source_is_its_destination_by_another_path",
       [](const fs::path&) -> Arguments { return {{"src.wav", "./src.wav"}}; },
       "Source and destination are the same file. [./src.wav]\n", false},
      {"destination_links_to_the_source",
       [](const fs::path& work) -> Arguments {
         fs::create_symlink("src.wav", work / "link.pcm");
         return {{"src.wav", "link.pcm"}};
       },
       "Source and destination are the same file. [link.pcm]\n", false},
      {"destination_is_a_hard_link_of_the_source",
       [](const fs::path& work) -> Arguments {
         fs::create_hard_link(work / "src.wav", work / "twin.pcm");
         return {{"src.wav", "twin.pcm"}};
       },
       "Source and destination are the same file. [twin.pcm]\n", false},
      {"source_is_a_folder",
       [](const fs::path& work) -> Arguments {
         fs::create_directory(work / "folder.wav");
         return {{"folder.wav", "out.pcm"}};
       },
       "Not found source file. [folder.wav]\n", false},
      {"source_is_a_pipe_without_writer",
       [](const fs::path& work) -> Arguments {
         if (mkfifo((work / "pipe.wav").c_str(), 0666) != 0) return std::nullopt;
         return {{"pipe.wav", "out.pcm"}};
       },
       "This file is empty. [pipe.wav]\n", false},
  };
}

class PlaceTest : public UserFaultTest, public testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceTest, RefusedWithItsMessageAndNothingChanged) {
  const PlaceCase& c = GetParam();
  Write("src.wav", PlainWave());
  const Arguments arguments = c.prepare(work_.path());
  if (!arguments) GTEST_SKIP() << "this system cannot lay out the case";
  const auto& [source, destination] = *arguments;
  const auto before = Snapshot(work_.path());

  const run_program::ProgramRun run = Run(source, destination, c.unprivileged);

  if (run.exit_code == run_program::kCannotDropPrivileges) GTEST_SKIP() << "cannot run as another user";
  if (c.unprivileged && run.exit_code == run_program::kProgramOutOfReach) {
    GTEST_SKIP() << "the user nobody cannot reach the program: a folder on its path is closed to other users";
  }
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, WithDestination(c.message, destination));
  EXPECT_EQ(Snapshot(work_.path()), before);
  if (destination == "/dev/full") {
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PlaceTest, testing::ValuesIn(PlaceCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// A destination that is a device or a pipe is written into, not replaced:
// the bytes reach the pipe's reader, and both stay what they were.
TEST_F(UserFaultTest, DeviceOrPipeDestinationIsWrittenIntoNotReplaced) {
  Write("src.wav", PlainWave());
  ASSERT_EQ(mkfifo((work_.path() / "pipe.pcm").c_str(), 0666), 0);
  // The conversion is far smaller than the pipe's buffer: the reader can
  // wait until the program has ended.
  const int reader = open((work_.path() / "pipe.pcm").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  run_program::ProgramRun run = Run("src.wav", "pipe.pcm");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  Bytes received(reference_.size() + 1);
  const ssize_t got = read(reader, received.data(), received.size());
  close(reader);
  received.resize(got > 0 ? static_cast<size_t>(got) : 0);
  EXPECT_EQ(received, reference_);
  EXPECT_TRUE(fs::is_fifo(work_.path() / "pipe.pcm"));

  const std::string node = (work_.path() / "null").string();
  std::string destination = "null";
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) destination = "/dev/null";
  run = Run("src.wav", destination);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(fs::is_character_file(destination == "null" ? node : destination));
}

// A pipe whose reader goes away while the program is still writing: the
// write fails and is reported, instead of the program ending on the signal.
TEST_F(UserFaultTest, PipeReaderLeavingMidWriteIsReported) {
  // Ten seconds at 44100 Hz give about 78 KB of output, more than a pipe
  // holds, so the program is still writing when the reader leaves.
  std::vector<int16_t> long_sound(441000);
  for (size_t i = 0; i < long_sound.size(); ++i) long_sound[i] = int16_t((i * 977) % 20000 - 10000);
  Write("long.wav", riff_builder::SimpleWave(44100, long_sound));
  ASSERT_EQ(mkfifo((work_.path() / "pipe.pcm").c_str(), 0666), 0);
  // Close-on-exec, so that the program does not hold the reading end itself.
  const int reader = open((work_.path() / "pipe.pcm").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  run_program::ProgramRun run;
  std::thread program([&] { run = Run("long.wav", "pipe.pcm"); });
  pollfd ready{reader, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 60000), 1) << "the program never wrote";
  close(reader);
  program.join();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "Can not write destination file. [pipe.pcm]\nBroken pipe\n");
}

}  // namespace
