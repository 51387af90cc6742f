// Runs a program (voxkiln, voxkilnwin) as a child process in a folder, with
// this process's whole environment, and collects what it printed and how it
// ended.
#pragma once

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace run_voxkiln {

using Run = run_program::ProgramRun;

// A started child; its output goes to hidden files in capture_folder,
// removed once it has been read.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
        const std::string& capture_folder, bool unprivileged = false, const std::string& in_path = "/dev/null")
      : out_path_(capture_folder + "/.stdout"),
        err_path_(capture_folder + "/.stderr"),
        child_(program, arguments, folder, out_path_, err_path_, nullptr, unprivileged, in_path) {}

  void signal(int signal_number) const { child_.Signal(signal_number); }

  // Waits for the end, killing a child still running after timeout.
  Run wait(std::chrono::seconds timeout = std::chrono::seconds(120)) {
    Run run = child_.Wait(timeout);
    unlink(out_path_.c_str());
    unlink(err_path_.c_str());
    return run;
  }

 private:
  std::string out_path_;
  std::string err_path_;
  run_program::Child child_;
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

// The same with standard input read from in_path.
inline Run voxkiln_reading(const std::vector<std::string>& arguments, const std::string& folder,
                           const std::string& in_path) {
  return Child(VOXKILN_PROGRAM, arguments, folder, folder, false, in_path).wait();
}

}  // namespace run_voxkiln
