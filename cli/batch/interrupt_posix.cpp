#include "cli/batch/interrupt.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <mutex>
#include <thread>

#include "cli/batch/console.h"
#include "cli/batch/exit_status.h"
#include "soundio/output_file.h"

namespace voxkiln::cli {
namespace {

// How long a command has to end by itself after the flag is raised: it
// looks at the flag every few tens of milliseconds while it works. Short
// enough that on a loaded machine, where this thread may wait its turn for
// a tenth of a second or more, the program still ends within a third of a
// second of the signal.
constexpr auto kGracePeriod = std::chrono::milliseconds(150);

std::atomic<bool> interrupted{false};
std::atomic<int> first_signal{0};

sigset_t interrupt_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal_number);
  return signals;
}

[[noreturn]] void end_now(int signal_number) {
  soundio::abandon_all_outputs();
  Console& console = Console::get();
  console.clear_progress();
  console.error(std::string(kProgramName) + ": interrupted; no partial file was left behind");
  std::fflush(stdout);
  std::_Exit(kExitSignalBase + signal_number);
}

void watch(sigset_t signals) {
  int signal_number = 0;
  while (sigwait(&signals, &signal_number) != 0) {
  }
  first_signal.store(signal_number);
  interrupted.store(true);
  // A second signal ends the program at once; else the command has the
  // grace period to end by itself.
  const timespec grace{0, std::chrono::duration_cast<std::chrono::nanoseconds>(kGracePeriod).count()};
  siginfo_t info{};
  sigtimedwait(&signals, &info, &grace);
  end_now(signal_number);
}

}  // namespace

void install_interrupt_handler() {
  // Once a process: a test runs the program many times in its own.
  static std::once_flag installed;
  std::call_once(installed, [] {
    const sigset_t signals = interrupt_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(watch, signals).detach();
  });
}

const std::atomic<bool>& interrupt_flag() { return interrupted; }

int interrupt_signal() { return first_signal.load(); }

}  // namespace voxkiln::cli
