// Runs the files of a command in parallel: each file one job, on a pool of
// worker threads. What the jobs print comes out in the order of the files,
// whatever order they finish in, so that a run's output is the same on any
// number of threads; a failed file gets one line and does not stop the
// others. An interrupt (interrupt.h) ends the program at once: every
// unfinished output's temporary is removed, whatever the jobs are doing (a
// job may be blocked reading a pipe), and no output is committed after it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>


namespace voxkiln::cli {

struct JobOutcome {
  double audio_seconds = 0.0;  // for the progress line
  std::string text;            // printed on standard output, in file order
};

struct BatchJob {
  std::string name;    // the file, for a failure that names no other
  int64_t weight = 1;  // the job's share of the work (its input's bytes)
  // Throws soundio::FileError for a failure (printed as "voxkiln: FILE:
  // reason"); any other exception is printed naming `name`.
  std::function<JobOutcome()> run;
};

struct BatchSettings {
  int jobs = 1;        // worker threads
  bool quiet = false;  // no progress line, no closing line on a terminal
  const char* done_verb = "converted";
};

struct BatchResult {
  int64_t total = 0;
  int64_t succeeded = 0;
  int64_t failed = 0;

  // 0 when every file succeeded, 1 when one failed.
  int exit_status() const;
};

// The number of jobs -j defaults to: the processor's hardware threads.
int default_job_count();

// Runs every job and prints, in file order, each one's text or failure line;
// then, when some of several failed, a closing line. On an interrupt it
// does not return: the program ends with 128 + the signal's number.
BatchResult run_batch(std::vector<BatchJob> jobs, const BatchSettings& settings);

}  // namespace voxkiln::cli
