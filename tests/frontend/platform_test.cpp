// The platform layer's own contracts that the loader and the driver build on:
// integer parsing, file extensions, the byte array, file reads, and writing a
// destination so that a failure never leaves a part of it behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <new>

#include "platform/bytes.h"
#include "platform/platform.h"
#include "platform/sysutils.h"
#include "test_files.h"

namespace {

using test_files::Bytes;
using test_files::TempFolder;
using namespace voxkilnwin::platform;

TEST(StrToIntDefTest, ParsesSignedDecimal32BitOrGivesTheDefault) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"15625", 15625},        {"0", 0},
      {"-256", -256},          {"+256", 256},
      {"-0", 0},               {"007", 7},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", -99},     {"-2147483649", -99},
      {"99999999999999999999", -99},
      {"", -99},               {"-", -99},
      {"+", -99},              {"abc", -99},
      {"12abc", -99},          {" 12", -99},
      {"12 ", -99},            {"1e3", -99},
      {"0x10", -99},           {"--1", -99},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToIntDef(c.text, -99), c.value) << '"' << c.text << '"';
}

TEST(ExtractFileExtTest, TakesTheLastDotOfTheLastPathPart) {
  const struct {
    const char* name;
    const char* extension;
  } cases[] = {
      {"a.wav", ".wav"}, {"a.b.WAV", ".WAV"}, {"dir.x/a", ""}, {"dir.x/a.pcm", ".pcm"},
      {"a.", "."},       {"noext", ""},       {"/abs/.adp", ".adp"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractFileExt(c.name), c.extension) << c.name;
  EXPECT_EQ(LowerCase("A.WaV-Z\xC4"), "a.wav-z\xC4");
}

TEST(TBytesTest, GrowingZeroFillsAndRefusedLengthsLeaveTheArray) {
  TBytes bytes;
  EXPECT_EQ(bytes.data(), nullptr);
  bytes.SetLength(4);
  std::memset(bytes.data(), 0xAB, 4);
  bytes.SetLength(2);
  bytes.SetLength(6);
  const Bytes expected{0xAB, 0xAB, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(bytes.data(), bytes.data() + 6), expected);
  EXPECT_THROW(bytes.SetLength(-1), std::bad_alloc);
  EXPECT_EQ(bytes.Length(), 6);
  EXPECT_EQ(Bytes(bytes.data(), bytes.data() + 6), expected);
  bytes.SetLength(0);
  EXPECT_EQ(bytes.data(), nullptr);
}

TEST(TFileStreamTest, ReadsStopAtTheEndOfTheFile) {
  TempFolder folder;
  test_files::WriteBytes(folder / "f", Bytes{1, 2, 3, 4, 5});
  TFileStream stream;
  ASSERT_TRUE(stream.Open(folder / "f"));
  EXPECT_EQ(stream.Size(), 5);
  uint8_t buffer[8] = {};
  EXPECT_EQ(stream.ReadAt(3, buffer, 8), 2);
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(buffer[2], 0);
  EXPECT_EQ(stream.ReadAt(5, buffer, 8), 0);
  EXPECT_EQ(stream.ReadAt(-1, buffer, 8), 0);
  TFileStream missing;
  EXPECT_FALSE(missing.Open(folder / "none"));
  EXPECT_EQ(missing.ErrorText(), std::strerror(ENOENT));
}

class WriteFileReplacingTest : public testing::Test {
 protected:
  static mode_t ModeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }

  TempFolder folder_;
};

TEST_F(WriteFileReplacingTest, CreatesOrReplacesWholeAndLeavesNoTemporary) {
  const std::string path = folder_ / "out.pcm";
  WriteFileReplacing(path, "\x01\x02\x03", 3);
  EXPECT_EQ(test_files::ReadBytes(path), (Bytes{1, 2, 3}));
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(ModeOf(path), 0666 & ~mask);

  test_files::WriteBytes(path, Bytes(1000, 0x55));
  chmod(path.c_str(), 0640);
  WriteFileReplacing(path, "\x09", 1);
  EXPECT_EQ(test_files::ReadBytes(path), (Bytes{9}));
  EXPECT_EQ(ModeOf(path), 0640u);

  WriteFileReplacing(path, nullptr, 0);
  EXPECT_TRUE(test_files::ReadBytes(path).empty());
  EXPECT_EQ(test_files::FolderEntries(folder_.path()), std::vector<std::string>{"out.pcm"});
}

TEST_F(WriteFileReplacingTest, WritesThroughASymbolicLink) {
  test_files::WriteBytes(folder_ / "target.pcm", Bytes{7, 7});
  std::filesystem::create_symlink("target.pcm", folder_ / "link.pcm");
  WriteFileReplacing(folder_ / "link.pcm", "\x01", 1);
  EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "link.pcm"));
  EXPECT_EQ(test_files::ReadBytes(folder_ / "target.pcm"), (Bytes{1}));
}

TEST_F(WriteFileReplacingTest, FailureThrowsAndChangesNothing) {
  std::filesystem::create_directory(folder_ / "taken.pcm");
  test_files::WriteBytes(folder_ / "taken.pcm/inside", Bytes{1});
  const char* destinations[] = {"missing/out.pcm", "taken.pcm"};
  for (const char* destination : destinations) {
    EXPECT_THROW(WriteFileReplacing(folder_ / destination, "\x01", 1), EPlatformError) << destination;
    EXPECT_EQ(test_files::FolderEntries(folder_.path()), std::vector<std::string>{"taken.pcm"});
    EXPECT_EQ(test_files::FolderEntries(folder_.path() / "taken.pcm"), std::vector<std::string>{"inside"});
  }
}

}  // namespace
