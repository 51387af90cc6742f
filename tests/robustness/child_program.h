// Runs voxkilnwin as a child process the way a user does, optionally as an
// unprivileged user, and collects its messages and how it ended.
#ifndef VOXKILN_TESTS_CHILD_PROGRAM_H
#define VOXKILN_TESTS_CHILD_PROGRAM_H

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"

namespace child_program {

// The exit status a child gives when it could not give up root's rights:
// the test that asked for it cannot run here.
constexpr int kCannotDropPrivileges = 125;
// Past this a child counts as hung and is killed.
constexpr auto kTimeLimit = std::chrono::seconds(60);

struct Run {
  int exit_code = -1;  // the exit status, or 128 + the signal that ended it
  bool timed_out = false;
  std::string err;     // standard error, where the program's messages go
};

// Runs program with arguments in folder; standard error is captured in
// capture_path. With unprivileged set, a child started by root runs as the
// user and group "nobody" (65534), for whom file permissions hold.
inline Run RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::string& capture_path,
                      bool unprivileged = false) {
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : argv_text) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    const int err = open(capture_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    if (err < 0 || in < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(err, 1);
    dup2(err, 2);
    if (unprivileged && geteuid() == 0) {
      const gid_t nobody = 65534;
      if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) {
        _exit(kCannotDropPrivileges);
      }
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  Run run;
  if (child < 0) return run;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.timed_out = true;
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = test_files::ReadText(capture_path);
  return run;
}

}  // namespace child_program

#endif  // VOXKILN_TESTS_CHILD_PROGRAM_H
