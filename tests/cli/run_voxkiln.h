// Runs a program (voxkiln, voxkilnwin) as a child process in a folder and
// collects what it printed and how it ended.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sound_fixtures.h"

namespace run_voxkiln {

struct Run {
  int exit_code = -1;  // the exit status, or 128 + the signal that ended it
  bool timed_out = false;
  std::string out;
  std::string err;
};

// A started child; its output goes to files in capture_folder.
class Child {
 public:
  // With unprivileged set, a child started by root runs as "nobody"
  // (65534), for whom file permissions hold.
  Child(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
        const std::string& capture_folder, bool unprivileged = false)
      : out_path_(capture_folder + "/.stdout"), err_path_(capture_folder + "/.stderr") {
    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argv_text) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      const int in = open("/dev/null", O_RDONLY);
      if (out < 0 || err < 0 || in < 0 || chdir(folder.c_str()) != 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      if (unprivileged && geteuid() == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
      }
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }

  void signal(int signal_number) const { kill(pid_, signal_number); }

  // Waits for the end, killing a child still running after timeout.
  Run wait(std::chrono::seconds timeout = std::chrono::seconds(120)) {
    Run run;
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
    run.out = sound_fixtures::read_text(out_path_);
    run.err = sound_fixtures::read_text(err_path_);
    unlink(out_path_.c_str());
    unlink(err_path_.c_str());
    return run;
  }

 private:
  std::string out_path_;
  std::string err_path_;
  pid_t pid_ = -1;
};

// Runs program in folder and waits for it; the captures live in folder too
// (as hidden files, removed afterwards).
inline Run run(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
               bool unprivileged = false) {
  return Child(program, arguments, folder, folder, unprivileged).wait();
}

inline Run voxkiln(const std::vector<std::string>& arguments, const std::string& folder) {
  return run(VOXKILN_PROGRAM, arguments, folder);
}

}  // namespace run_voxkiln
