#include "cli/batch/batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "cli/batch/console.h"
#include "cli/batch/exit_status.h"
#include "cli/batch/interrupt.h"
#include "cli/batch/progress.h"
#include "soundio/output_file.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

using Clock = std::chrono::steady_clock;

// How often the progress line is redrawn and the interrupt flag looked at,
// and after how long the line first shows: short work ends before it would
// be seen.
constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr auto kProgressDelay = std::chrono::seconds(1);

enum class JobState { kPending, kSucceeded, kFailed };

struct JobRecord {
  JobState state = JobState::kPending;
  std::string text;     // the job's standard output
  std::string message;  // its failure line
  std::vector<std::string> warnings;
  bool skipped = false;
  double audio_seconds = 0.0;
};

thread_local JobProgress* running_job_progress = nullptr;

JobRecord run_job(const BatchJob& job, JobProgress& progress) {
  JobRecord record;
  record.state = JobState::kFailed;
  running_job_progress = &progress;
  struct Clear {
    ~Clear() { running_job_progress = nullptr; }
  } clear;
  try {
    JobOutcome outcome = job.run();
    record.state = JobState::kSucceeded;
    record.text = std::move(outcome.text);
    record.warnings = std::move(outcome.warnings);
    record.skipped = outcome.skipped;
    record.audio_seconds = outcome.audio_seconds;
  } catch (const soundio::FileError& error) {
    record.message = file_message(error);
  } catch (const std::bad_alloc&) {
    record.message = file_message(job.name, "not enough memory");
  } catch (const std::exception& error) {
    record.message = file_message(job.name, error.what());
  }
  return record;
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// Ends the program on an interrupt. The workers keep running until the
// process ends; abandoning the outputs first means none of them can commit
// a file from here on, and every temporary there is goes.
[[noreturn]] void end_on_interrupt(int64_t finished, int64_t total) {
  soundio::abandon_all_outputs();
  Console& console = Console::get();
  console.clear_progress();
  console.error(std::string(kProgramName) + ": interrupted after " + std::to_string(finished) + " of " +
                plural(total, "file", "files") + "; no partial file was left behind");
  std::fflush(stdout);
  std::_Exit(kExitSignalBase + interrupt_signal());
}

// One run of a batch: the jobs, and what the workers and the printing thread
// share under `lock_`.
class BatchRun {
 public:
  explicit BatchRun(std::vector<BatchJob> jobs)
      : jobs_(std::move(jobs)), records_(jobs_.size()), progress_(jobs_.size()), shares_(jobs_.size()) {
    for (size_t i = 0; i < jobs_.size(); ++i) shares_[i].weight = std::max<int64_t>(1, jobs_[i].weight);
  }

  // A worker: takes the next job not yet taken until none is left.
  void work() {
    for (size_t index = next_.fetch_add(1); index < jobs_.size(); index = next_.fetch_add(1)) {
      JobRecord record = run_job(jobs_[index], progress_[index]);
      {
        std::lock_guard<std::mutex> guard(lock_);
        audio_seconds_ += record.audio_seconds;
        shares_[index].finished = true;
        records_[index] = std::move(record);
        ++finished_;
      }
      changed_.notify_one();
    }
  }

  // Prints the finished jobs' lines in file order as they come, and the
  // progress line between them, until every job has finished; counts them.
  BatchResult print_in_order(bool show_progress) {
    Console& console = Console::get();
    BatchResult result;
    result.total = static_cast<int64_t>(jobs_.size());
    size_t printed = 0;
    std::unique_lock<std::mutex> guard(lock_);
    while (printed < jobs_.size()) {
      changed_.wait_for(guard, kPollInterval, [&] {
        return records_[printed].state != JobState::kPending || interrupt_flag().load();
      });
      if (interrupt_flag().load()) end_on_interrupt(static_cast<int64_t>(finished_), result.total);
      const std::vector<JobRecord> ready = take_ready(printed);
      const bool show = show_progress && printed < jobs_.size() && Clock::now() - start_ >= kProgressDelay;
      const ProgressFigures figures = show ? progress() : ProgressFigures{};
      guard.unlock();
      for (const JobRecord& record : ready) {
        if (record.state == JobState::kSucceeded) ++result.succeeded;
        if (record.skipped) ++result.skipped;
        if (record.state == JobState::kFailed) ++result.failed;
        for (const std::string& warning : record.warnings) console.error(warning);
        if (!record.text.empty()) console.out(record.text);
        if (!record.message.empty()) console.error(record.message);
      }
      if (show) console.progress(progress_text(figures));
      guard.lock();
    }
    return result;
  }

  // Once every worker has ended.
  double audio_seconds() const { return audio_seconds_; }
  double elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

 private:
  // Under the lock: the finished records from `printed` on, in order, up to
  // the first still running; `printed` moves past them.
  std::vector<JobRecord> take_ready(size_t& printed) {
    std::vector<JobRecord> ready;
    while (printed < records_.size() && records_[printed].state != JobState::kPending) {
      ready.push_back(std::move(records_[printed]));
      records_[printed].state = ready.back().state;
      ++printed;
    }
    return ready;
  }

  // Under the lock: the progress line's figures, from what the finished
  // jobs did and what the running ones have read so far.
  ProgressFigures progress() {
    double seconds = audio_seconds_;
    for (size_t i = 0; i < jobs_.size(); ++i) {
      if (shares_[i].finished) continue;
      shares_[i].frames_read = progress_[i].frames_read();
      shares_[i].frames_declared = progress_[i].frames_declared();
      const int32_t rate = progress_[i].rate();
      if (rate > 0) seconds += static_cast<double>(shares_[i].frames_read) / rate;
    }
    return {static_cast<int64_t>(finished_), static_cast<int64_t>(jobs_.size()), seconds, elapsed(),
            share_done(shares_)};
  }

  const std::vector<BatchJob> jobs_;
  const Clock::time_point start_ = Clock::now();
  std::vector<JobRecord> records_;
  std::vector<JobProgress> progress_;  // written by the running jobs
  std::vector<JobShare> shares_;
  std::mutex lock_;
  std::condition_variable changed_;
  size_t finished_ = 0;
  double audio_seconds_ = 0.0;  // of the finished jobs
  std::atomic<size_t> next_{0};
};

// The closing line: how many of several failed, or, after a run long enough
// to have shown progress, how much was done in how long.
void print_summary(const BatchResult& result, const BatchSettings& settings, double audio_seconds,
                   double elapsed, bool show_progress) {
  Console& console = Console::get();
  const std::string skipped =
      result.skipped > 0 ? ", " + std::to_string(result.skipped) + " of them there already" : std::string();
  if (result.failed > 0 && result.total > 1) {
    console.error(std::string(kProgramName) + ": " + std::to_string(result.failed) + " of " +
                  plural(result.total, "file", "files") + " failed; " + std::to_string(result.succeeded) +
                  " " + settings.done_verb + skipped);
  } else if (result.failed == 0 && show_progress && elapsed >= 1.0) {
    console.error(std::string(kProgramName) + ": " + plural(result.succeeded, "file", "files") + " " +
                  settings.done_verb + skipped + " (" + seconds_text(audio_seconds) + " of audio in " +
                  seconds_text(elapsed) + ")");
  }
}

}  // namespace

JobProgress* current_job_progress() { return running_job_progress; }

int BatchResult::exit_status() const { return failed > 0 ? kExitInputFailed : kExitOk; }

int default_job_count() {
  const unsigned threads = std::thread::hardware_concurrency();
  return threads == 0 ? 1 : static_cast<int>(threads);
}

BatchResult run_batch(std::vector<BatchJob> jobs, const BatchSettings& settings) {
  const size_t count = jobs.size();
  BatchRun run(std::move(jobs));
  const bool show_progress = !settings.quiet && Console::get().error_is_terminal();
  BatchResult result;
  {
    std::vector<std::jthread> workers;
    const size_t threads = std::min<size_t>(static_cast<size_t>(std::max(1, settings.jobs)), count);
    for (size_t i = 0; i < threads; ++i) workers.emplace_back([&run] { run.work(); });
    // This thread prints while they work.
    result = run.print_in_order(show_progress);
  }
  Console::get().clear_progress();
  print_summary(result, settings, run.audio_seconds(), run.elapsed(), show_progress);
  return result;
}

}  // namespace voxkiln::cli
