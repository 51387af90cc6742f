// Runs a program (voxkiln, voxkilnwin) as a child process in a folder, with
// this process's whole environment, and collects what it printed and how it
// ended.
#pragma once

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "sound_fixtures.h"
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

// A file of each kind the commands read, in folder: tone.wav (`frames` of a
// 440 Hz tone at 22050 Hz), tone.pcm encoded from it and bank.pdx holding
// that as note 1 (built from bank.pdl). False when voxkiln could not make
// them.
inline bool make_one_of_each(const std::string& folder, int64_t frames) {
  sound_fixtures::write_sound(folder + "/tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                              sound_fixtures::tone(frames, 22050, 440, 0.5));
  test_files::WriteBytes(folder + "/bank.pdl", {'1', '=', 't', 'o', 'n', 'e', '.', 'p', 'c', 'm', '\n'});
  return voxkiln({"encode", "tone.wav"}, folder).exit_code == 0 &&
         voxkiln({"pdx", "build", "bank.pdl"}, folder).exit_code == 0;
}

}  // namespace run_voxkiln
