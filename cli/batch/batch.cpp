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
    record.audio_seconds = outcome.audio_seconds;
  } catch (const soundio::FileError& error) {
    record.message = file_message(error.file(), error.what());
  } catch (const std::bad_alloc&) {
    record.message = file_message(job.name, "not enough memory");
  } catch (const std::exception& error) {
    record.message = file_message(job.name, error.what());
  }
  return record;
}

std::string plural(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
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

}  // namespace

JobProgress* current_job_progress() { return running_job_progress; }

int BatchResult::exit_status() const { return failed > 0 ? kExitInputFailed : kExitOk; }

int default_job_count() {
  const unsigned threads = std::thread::hardware_concurrency();
  return threads == 0 ? 1 : static_cast<int>(threads);
}

BatchResult run_batch(std::vector<BatchJob> jobs, const BatchSettings& settings) {
  Console& console = Console::get();
  const size_t count = jobs.size();

  std::vector<JobRecord> records(count);
  std::vector<JobProgress> progress(count);
  std::vector<JobShare> shares(count);
  for (size_t i = 0; i < count; ++i) shares[i].weight = std::max<int64_t>(1, jobs[i].weight);
  std::mutex lock;
  std::condition_variable changed;
  size_t finished = 0;
  double audio_seconds = 0.0;  // of the finished jobs
  std::atomic<size_t> next{0};

  auto work = [&] {
    for (size_t index = next.fetch_add(1); index < count; index = next.fetch_add(1)) {
      JobRecord record = run_job(jobs[index], progress[index]);
      {
        std::lock_guard<std::mutex> guard(lock);
        audio_seconds += record.audio_seconds;
        shares[index].finished = true;
        records[index] = std::move(record);
        ++finished;
      }
      changed.notify_one();
    }
  };
  // The progress line's figures, under the lock: what the finished jobs did
  // and what the running ones have read so far.
  auto figures_now = [&](Clock::time_point start) {
    double seconds = audio_seconds;
    for (size_t i = 0; i < count; ++i) {
      if (shares[i].finished) continue;
      shares[i].frames_read = progress[i].frames_read();
      shares[i].frames_declared = progress[i].frames_declared();
      const int32_t rate = progress[i].rate();
      if (rate > 0) seconds += static_cast<double>(shares[i].frames_read) / rate;
    }
    return ProgressFigures{static_cast<int64_t>(finished), static_cast<int64_t>(count), seconds,
                           std::chrono::duration<double>(Clock::now() - start).count(), share_done(shares)};
  };

  const Clock::time_point start = Clock::now();
  const bool show_progress = !settings.quiet && console.error_is_terminal();
  BatchResult result;
  result.total = static_cast<int64_t>(count);
  {
    std::vector<std::jthread> workers;
    const size_t threads = std::min<size_t>(static_cast<size_t>(std::max(1, settings.jobs)), count);
    for (size_t i = 0; i < threads; ++i) workers.emplace_back(work);

    // This thread prints: the finished jobs' lines in file order, and the
    // progress line between them.
    size_t printed = 0;
    std::unique_lock<std::mutex> guard(lock);
    while (printed < count) {
      changed.wait_for(guard, kPollInterval, [&] {
        return records[printed].state != JobState::kPending || interrupt_flag().load();
      });
      if (interrupt_flag().load()) end_on_interrupt(static_cast<int64_t>(finished), result.total);
      std::vector<JobRecord> ready;
      while (printed < count && records[printed].state != JobState::kPending) {
        ready.push_back(std::move(records[printed]));
        records[printed].state = ready.back().state;
        ++printed;
      }
      const bool show = show_progress && printed < count && Clock::now() - start >= kProgressDelay;
      const ProgressFigures figures = show ? figures_now(start) : ProgressFigures{};
      guard.unlock();
      for (const JobRecord& record : ready) {
        if (record.state == JobState::kSucceeded) ++result.succeeded;
        if (record.state == JobState::kFailed) ++result.failed;
        if (!record.text.empty()) console.out(record.text);
        if (!record.message.empty()) console.error(record.message);
      }
      if (show) console.progress(progress_text(figures));
      guard.lock();
    }
  }
  console.clear_progress();

  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  if (result.failed > 0 && result.total > 1) {
    console.error(std::string(kProgramName) + ": " + std::to_string(result.failed) + " of " +
                  plural(result.total, "file", "files") + " failed; " + std::to_string(result.succeeded) +
                  " " + settings.done_verb);
  } else if (result.failed == 0 && show_progress && elapsed >= 1.0) {
    console.error(std::string(kProgramName) + ": " + plural(result.succeeded, "file", "files") + " " +
                  settings.done_verb + " (" + seconds_text(audio_seconds) + " of audio in " +
                  seconds_text(elapsed) + ")");
  }
  return result;
}

}  // namespace voxkiln::cli
