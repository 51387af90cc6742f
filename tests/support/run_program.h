// Runs a program as a child process and collects what it printed and how it
// ended, for the tests of the program as a whole.
#ifndef VOXKILN_TESTS_SUPPORT_RUN_PROGRAM_H
#define VOXKILN_TESTS_SUPPORT_RUN_PROGRAM_H

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_files.h"

extern char** environ;

namespace run_program {

// The exit status a child gives when it could not give up root's rights:
// the test that asked for it cannot run here.
constexpr int kCannotDropPrivileges = 125;
// The exit status of an unprivileged child that cannot reach the program: a
// folder on the program's path is closed to other users (a checkout in a
// home folder of mode 0700), so the test cannot run here.
constexpr int kProgramOutOfReach = 124;

struct ProgramRun {
  int exit_code = -1;  // the exit status, or 128 + the signal that ended it
  bool timed_out = false;
  std::string out;     // standard output
  std::string err;     // standard error
};

// Variables left out of the child's environment, so that nothing but what a
// test sets decides where the library comes from or what the double does.
inline bool Inherited(const std::string& entry) {
  return entry.rfind("LD_LIBRARY_PATH=", 0) != 0 && entry.rfind("LD_PRELOAD=", 0) != 0 &&
         entry.rfind("VOXKILN_DOUBLE_", 0) != 0;
}

// A program started as a child process in a folder, its standard output and
// error going to out_path and err_path, its standard input in_path
// (/dev/null unless given). The
// environment is `environment` ("NAME=value" entries), or this process's own
// when it is null. With unprivileged set, a child started by root runs as the
// user and group "nobody" (65534), for whom file permissions hold.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
        std::string out_path, std::string err_path, const std::vector<std::string>* environment = nullptr,
        bool unprivileged = false, const std::string& in_path = "/dev/null")
      : out_path_(std::move(out_path)), err_path_(std::move(err_path)) {
    std::vector<std::string> env_text;
    if (environment != nullptr) env_text = *environment;
    std::vector<char*> envp;
    for (std::string& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argv_text) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
      const int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int in = open(in_path.c_str(), O_RDONLY);
      if (out < 0 || err < 0 || in < 0 || chdir(folder.c_str()) != 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      if (unprivileged && geteuid() == 0) {
        const gid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) {
          _exit(kCannotDropPrivileges);
        }
        if (access(program.c_str(), X_OK) != 0) _exit(kProgramOutOfReach);
      }
      execve(program.c_str(), argv.data(), environment != nullptr ? envp.data() : environ);
      _exit(127);
    }
    // The test stops here (GoogleTest reports the exception) rather than
    // wait for a child that never was.
    if (pid_ < 0) throw std::runtime_error("cannot start " + program);
  }

  void Signal(int signal_number) const {
    if (pid_ > 0) kill(pid_, signal_number);
  }

  // Waits for the end, killing a child still running after timeout, and
  // reads what it printed.
  ProgramRun Wait(std::chrono::seconds timeout) {
    ProgramRun run;
    if (pid_ < 0) return run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        run.timed_out = true;
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = test_files::ReadText(out_path_);
    run.err = test_files::ReadText(err_path_);
    return run;
  }

 private:
  std::string out_path_;
  std::string err_path_;
  pid_t pid_ = -1;
};

// Runs program with arguments in folder, its output captured through files
// in capture_folder, the environment being the test's own (less the
// variables above) plus extra ("NAME=value"). A child still running after
// 60 s is killed.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& folder, const std::string& capture_folder,
                             const std::vector<std::string>& extra = {}, bool unprivileged = false) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (Inherited(*entry)) environment.emplace_back(*entry);
  }
  environment.insert(environment.end(), extra.begin(), extra.end());
  Child child(program, arguments, folder, capture_folder + "/stdout", capture_folder + "/stderr", &environment,
              unprivileged);
  return child.Wait(std::chrono::seconds(60));
}

}  // namespace run_program

#endif  // VOXKILN_TESTS_SUPPORT_RUN_PROGRAM_H
