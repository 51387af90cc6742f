// The platform layer's own contracts that the loader and the driver build on:
// file reads, folders, and writing a destination so that a failure never
// leaves a part of it behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/platform.h"
#include "support/test_files.h"

namespace {

using test_files::Bytes;
using test_files::TempFolder;
using namespace voxkilnwin::platform;

// The file holds five bytes, so reading eight from offset 3 gives the count 2 and leaves the rest
// of the buffer at its initial zero. Offsets at the end (5) and before the start (-1) both give 0.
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
  // stat follows symbolic links, so this is the mode of the file a link leads to. The mask 07777
  // drops the file type bits and keeps the permission bits.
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
  // umask can be read only by setting it, so it is set to 0 and put back at once. With a mask of
  // 022 the new file must have mode 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(ModeOf(path), 0666 & ~mask);

  // The old content is much longer than the one byte that replaces it, so a write without
  // truncation would leave 0x55 bytes behind. The unusual mode 0640 shows that replacing keeps the
  // destination's permissions.
  test_files::WriteBytes(path, Bytes(1000, 0x55));
  chmod(path.c_str(), 0640);
  WriteFileReplacing(path, "\x09", 1);
  EXPECT_EQ(test_files::ReadBytes(path), (Bytes{9}));
  EXPECT_EQ(ModeOf(path), 0640u);

  // A null pointer with a count of zero is a valid call, and it empties the existing file.
  WriteFileReplacing(path, nullptr, 0);
  EXPECT_TRUE(test_files::ReadBytes(path).empty());
  EXPECT_EQ(test_files::FolderEntries(folder_.path()), std::vector<std::string>{"out.pcm"});
}

TEST_F(WriteFileReplacingTest, WritesThroughASymbolicLink) {
  test_files::WriteBytes(folder_ / "target.pcm", Bytes{7, 7});
  // The link's target is relative, so it resolves against the link's own folder. Renaming a new
  // file onto the link itself would replace the link and leave target.pcm with its old bytes.
  std::filesystem::create_symlink("target.pcm", folder_ / "link.pcm");
  WriteFileReplacing(folder_ / "link.pcm", "\x01", 1);
  EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "link.pcm"));
  EXPECT_EQ(test_files::ReadBytes(folder_ / "target.pcm"), (Bytes{1}));
}

TEST_F(WriteFileReplacingTest, FailureThrowsAndChangesNothing) {
  std::filesystem::create_directory(folder_ / "taken.pcm");
  // The file inside makes any change to the folder's content visible in the listing after each
  // case.
  test_files::WriteBytes(folder_ / "taken.pcm/inside", Bytes{1});
  std::filesystem::create_directory_symlink("taken.pcm", folder_ / "link.pcm");
  const struct {
    const char* destination;
    const char* reason;
  } cases[] = {
      {"missing/out.pcm", "No such file or directory"},
      // Every folder in the same words, whatever the rename would have said.
      {"taken.pcm", kIsAFolderReason},
      {"taken.pcm/", kIsAFolderReason},
      {".", kIsAFolderReason},
      {"link.pcm", kIsAFolderReason},
  };
  for (const auto& c : cases) {
    try {
      WriteFileReplacing(folder_ / c.destination, "\x01", 1);
      // Reached only if nothing was thrown. It records the failure without ending the test, so the
      // remaining cases still run.
      ADD_FAILURE() << c.destination << " was written";
    } catch (const EPlatformError& error) {
      EXPECT_STREQ(error.what(), c.reason) << c.destination;
    }
    EXPECT_EQ(test_files::FolderEntries(folder_.path()), (std::vector<std::string>{"link.pcm", "taken.pcm"}));
    EXPECT_EQ(test_files::FolderEntries(folder_.path() / "taken.pcm"), std::vector<std::string>{"inside"});
  }
}

// Links are followed before the kind is decided. A missing path and a device such as /dev/null
// both give false.
TEST(IsFolderTest, FoldersAndLinksToThemAreFoldersNothingElseIs) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "sub");
  test_files::WriteBytes(folder / "file", Bytes{1});
  std::filesystem::create_directory_symlink("sub", folder.path() / "link");
  EXPECT_TRUE(IsFolder(folder / "sub"));
  EXPECT_TRUE(IsFolder(folder / "link"));
  EXPECT_TRUE(IsFolder(folder / "."));
  EXPECT_FALSE(IsFolder(folder / "file"));
  EXPECT_FALSE(IsFolder(folder / "missing"));
  EXPECT_FALSE(IsFolder("/dev/null"));
}

}  // namespace
