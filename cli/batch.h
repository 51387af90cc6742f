// Runs the files of a command in parallel: each file one job, on a pool of
// worker threads. What the jobs print comes out in the order of the files,
// whatever order they finish in, so that a run's output is the same on any
// number of threads; a failed file gets one line and does not stop the
// others; an interrupt stops the jobs at their next check, and the files not
// yet started are skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "soundio/cancel.h"

namespace voxkiln::cli {

struct JobOutcome {
  double audio_seconds = 0.0;  // for the progress line
  std::string text;            // printed on standard output, in file order
};

struct BatchJob {
  std::string name;    // the file, for a failure that names no other
  int64_t weight = 1;  // the job's share of the work (its input's bytes)
  // Throws soundio::FileError for a failure (printed as "voxkiln: FILE:
  // reason"), soundio::Cancelled when the cancel request is seen.
  std::function<JobOutcome(const soundio::Cancel&)> run;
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
  bool interrupted = false;
  int signal_number = 0;  // the interrupting signal

  // 0 when every file succeeded, 1 when one failed, 128 + the signal when
  // interrupted.
  int exit_status() const;
};

// The number of jobs -j defaults to: the processor's hardware threads.
int default_job_count();

// Runs every job and prints, in file order, each one's text or failure line;
// then, when some failed or the run was interrupted, a closing line.
BatchResult run_batch(std::vector<BatchJob> jobs, const BatchSettings& settings);

}  // namespace voxkiln::cli
