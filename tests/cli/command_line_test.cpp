// The command line a user types first: --version, help for the program and
// for each command, and the exit status of a command line without a command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

struct Invocation {
  std::vector<std::string> arguments;
  int exit_code;
  const char* out;  // a part of standard output ("" for none expected)
  const char* err;  // a part of standard error
};

TEST(CommandLine, VersionHelpAndUsage) {
  const Invocation invocations[] = {
      {{"--version"}, 0, "voxkiln " VOXKILN_VERSION "\n", ""},
      {{"--help"}, 0, "Exit status: 0 when every file succeeded, 1 when some input failed", ""},
      {{"help"}, 0, "Usage: voxkiln [OPTIONS] [SUBCOMMAND]", ""},
      {{"help", "encode"}, 0, "Usage: voxkiln encode [OPTIONS] inputs...", ""},
      {{"encode", "--help"}, 0, "--rate HZ", ""},
      {{"help", "decode"}, 0, "--resample HZ", ""},
      {{"info", "--help"}, 0, "Usage: voxkiln info", ""},
      {{}, 2, "", "Usage: voxkiln"},
  };
  test_files::TempFolder folder;
  for (const Invocation& i : invocations) {
    SCOPED_TRACE(i.arguments.empty() ? "(none)" : i.arguments[0] + (i.arguments.size() > 1 ? " " + i.arguments[1] : ""));
    const run_voxkiln::Run run = run_voxkiln::voxkiln(i.arguments, folder.path());
    EXPECT_EQ(run.exit_code, i.exit_code);
    EXPECT_NE(run.out.find(i.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(i.err), std::string::npos) << run.err;
  }
}

}  // namespace
