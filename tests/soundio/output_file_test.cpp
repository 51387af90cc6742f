// The output file: nothing appears at the destination until commit, an
// existing file is replaced only when allowed, the source is never the
// output, a failure or an abandoned output leaves no temporary behind, and
// devices are written into.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sound_fixtures.h"
#include "soundio/output_file.h"
#include "soundio/soundio_error.h"

namespace soundio = voxkiln::soundio;

namespace {

using test_files::Bytes;
using test_files::TempFolder;

// Drives OutputFile through its life: construction checks the destination and the rules, write
// fills a temporary beside it, and commit makes the result appear under its final name. Tests look
// at the folder and the destination between these steps, and use inner scopes where the destructor
// has to run before they look. Refusals can come from the constructor or from commit.
// abandon_all_outputs acts on outputs already open and on later ones alike, and its test stands
// last, after those that need to open outputs.
const Bytes kOld = {1, 2, 3};
// Differs from kOld in length and in every byte, so neither can be mistaken for the other.
const Bytes kNew = {9, 8, 7, 6, 5};

// The reason of the FileError that action throws; nullopt when none.
template <typename Action>
std::optional<std::string> refusal(Action action) {
  // Only FileError is caught; an exception of another type leaves the helper and fails the test.
  try {
    action();
  } catch (const soundio::FileError& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

// False when nothing was thrown, so a missing refusal fails just as a wrong message does.
bool has(const std::optional<std::string>& text, const std::string& part) {
  return text && text->find(part) != std::string::npos;
}

TEST(OutputFile, AppearsWholeOnlyAtCommit) {
  TempFolder folder;
  const std::string destination = folder / "out.pcm";
  {
    soundio::OutputFile out(destination, {});
    out.write(kNew);
    EXPECT_FALSE(std::filesystem::exists(destination));
    EXPECT_EQ(folder.entries().size(), 1u);  // the temporary, beside it
    out.commit();
  }
  EXPECT_EQ(test_files::ReadBytes(destination), kNew);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.pcm"});
}

TEST(OutputFile, UncommittedLeavesTheDestinationAsItWas) {
  TempFolder folder;
  const std::string absent = folder / "absent.pcm";
  const std::string existing = folder / "existing.pcm";
  test_files::WriteBytes(existing, kOld);
  {
    soundio::OutputFile a(absent, {});
    // Replacing is allowed here, so only the missing commit keeps the old content in place.
    soundio::OutputFile b(existing, {.replace = true, .source = {}});
    a.write(kNew);
    b.write(kNew);
  }  // as when an exception leaves the job
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"existing.pcm"});
  EXPECT_EQ(test_files::ReadBytes(existing), kOld);
}

TEST(OutputFile, ReplacesOnlyWhenAllowed) {
  TempFolder folder;
  const std::string destination = folder / "out.pcm";
  test_files::WriteBytes(destination, kOld);
  // Not the 0644 that the common umask 022 gives a new file, so the check at the end can tell kept
  // permissions from default ones.
  chmod(destination.c_str(), 0640);
  // The library says the file exists; how to allow replacing it is the
  // front end's to tell.
  EXPECT_THROW(soundio::OutputFile out(destination, {}), soundio::DestinationExists);

  soundio::OutputFile out(destination, {.replace = true, .source = {}});
  out.write(kNew);
  // Permission to replace does not touch the old file early: it stays whole until commit.
  EXPECT_EQ(test_files::ReadBytes(destination), kOld);
  out.commit();
  EXPECT_EQ(test_files::ReadBytes(destination), kNew);
  struct stat status {};
  stat(destination.c_str(), &status);
  EXPECT_EQ(status.st_mode & 0777, 0640u);  // the replaced file's permissions stay
}

TEST(OutputFile, AFileThatAppearsMeanwhileIsNotReplaced) {
  TempFolder folder;
  const std::string destination = folder / "out.pcm";
  // The destination is still absent here, so the constructor has nothing to refuse and commit must
  // look again.
  soundio::OutputFile out(destination, {});
  out.write(kNew);
  test_files::WriteBytes(destination, kOld);  // another program was faster
  EXPECT_THROW(out.commit(), soundio::DestinationExists);
  EXPECT_EQ(test_files::ReadBytes(destination), kOld);
}

TEST(OutputFile, RefusesTheSourceFoldersAndMissingFolders) {
  TempFolder folder;
  const std::string source = folder / "voice.pcm";
  test_files::WriteBytes(source, kOld);
  std::filesystem::create_hard_link(source, folder / "hard.pcm");
  std::filesystem::create_symlink(source, folder / "soft.pcm");
  std::filesystem::create_directory(folder / "sub");
  // With replace set, none of these refusals can be put down to the destination merely existing.
  const soundio::OutputRules forced{.replace = true, .source = source};
  EXPECT_TRUE(has(refusal([&] { soundio::OutputFile out(source, forced); }), "is the source file itself"));
  // The links and the extra "./" give paths that differ from the source's, so comparing names
  // would not be enough to recognise it.
  EXPECT_TRUE(has(refusal([&] { soundio::OutputFile out(folder / "hard.pcm", forced); }), "is the source file"));
  EXPECT_TRUE(has(refusal([&] { soundio::OutputFile out(folder / "./soft.pcm", forced); }), "is the source file"));
  EXPECT_TRUE(has(refusal([&] { soundio::OutputFile out(folder / "sub", forced); }), "is a folder"));
  EXPECT_TRUE(has(refusal([&] { soundio::OutputFile out(folder / "none/x.pcm", {}); }),
                  "the folder " + (folder / "none") + " does not exist"));
  EXPECT_EQ(test_files::ReadBytes(source), kOld);
}

TEST(OutputFile, WritesIntoDevices) {
  {
    // The device exists and replace is not set, yet it is accepted: the rule against replacing is
    // for files.
    soundio::OutputFile out("/dev/null", {});
    out.write(kNew);
    out.commit();
  }
  // Every write to /dev/full fails for lack of space. Both write and commit are inside the action,
  // so the error may surface in either, as long as it is not lost.
  const std::optional<std::string> full = refusal([] {
    soundio::OutputFile out("/dev/full", {});
    out.write(kNew);
    out.commit();
  });
  EXPECT_TRUE(has(full, "No space left on device")) << full.value_or("no error");
}

TEST(OutputFile, AbandonedOutputsLeaveNothingAndNeverCommit) {
  TempFolder folder;
  soundio::OutputFile a(folder / "a.pcm", {});
  soundio::OutputFile b(folder / "b.pcm", {});
  a.write(kNew);
  soundio::abandon_all_outputs();
  // Both objects are still alive, so the temporaries were removed by the call itself and not by a
  // destructor.
  EXPECT_TRUE(folder.entries().empty());
  EXPECT_TRUE(has(refusal([&] { a.commit(); }), "the program is ending"));
  EXPECT_TRUE(has(refusal([&] { soundio::OutputFile c(folder / "c.pcm", {}); }), "the program is ending"));
  // The refused commit and the refused constructor must not have created anything either.
  EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
