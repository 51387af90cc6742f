// Runs the files of a command in parallel: each file one job, on a pool of
// worker threads. What the jobs print comes out in the order of the files,
// whatever order they finish in, so that a run's output is the same on any
// number of threads; a failed file gets one line and does not stop the
// others. An interrupt (interrupt.h) ends the program at once: every
// unfinished output's temporary is removed, whatever the jobs are doing (a
// job may be blocked reading a pipe), and no output is committed after it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>


namespace voxkiln::cli {

struct JobOutcome {
  JobOutcome() = default;
  JobOutcome(double seconds, std::string out) : audio_seconds(seconds), text(std::move(out)) {}

  double audio_seconds = 0.0;  // for the progress line
  std::string text;            // printed on standard output, in file order
  std::vector<std::string> warnings;  // lines printed on standard error, in file order
  bool skipped = false;        // its output was there already (-n): done, with nothing to do
};

// What a running job has read of its source, for the progress line. Any
// thread of the job may update it.
class JobProgress {
 public:
  // frames_read of frames_declared (-1 when the source does not say), at
  // rate Hz.
  void update(int64_t frames_read, int64_t frames_declared, int32_t rate) {
    rate_.store(rate, std::memory_order_relaxed);
    declared_.store(frames_declared, std::memory_order_relaxed);
    read_.store(frames_read, std::memory_order_relaxed);
  }
  int64_t frames_read() const { return read_.load(std::memory_order_relaxed); }
  int64_t frames_declared() const { return declared_.load(std::memory_order_relaxed); }
  int32_t rate() const { return rate_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int64_t> read_{0};
  std::atomic<int64_t> declared_{-1};
  std::atomic<int32_t> rate_{0};
};

// The progress of the job running on the calling thread (run_batch's worker);
// nullptr outside a job. A job that reads on other threads hands it on.
JobProgress* current_job_progress();

struct BatchJob {
  std::string name;    // the file, for a failure that names no other
  int64_t weight = 1;  // the job's share of the work (its input's bytes) until it reports its frames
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
  int64_t succeeded = 0;  // the skipped among them
  int64_t skipped = 0;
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
