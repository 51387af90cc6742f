#include "cli/batch/interrupt.h"

#include <windows.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "cli/batch/console.h"
#include "cli/batch/exit_status.h"
#include "soundio/output_file.h"

namespace voxkiln::cli {
namespace {

// As on POSIX systems: the command has this long to end by itself once the
// flag is raised (interrupt_posix.cpp).
constexpr auto kGracePeriod = std::chrono::milliseconds(150);

std::atomic<bool> interrupted{false};
std::atomic<int> first_signal{0};

[[noreturn]] void end_now(int signal_number) {
  soundio::abandon_all_outputs();
  Console& console = Console::get();
  console.clear_progress();
  console.error(std::string(kProgramName) + ": interrupted; no partial file was left behind");
  std::fflush(stdout);
  std::_Exit(kExitSignalBase + signal_number);
}

// Windows calls the handler on a thread of its own for each console event.
// Ctrl-C and Ctrl-Break stand for SIGINT; closing the console, logging off
// and shutting down for SIGTERM, after which Windows ends the process as
// soon as the handler returns, so the handler never returns: it ends the
// program itself, every unfinished temporary removed. A second event ends it
// at once.
BOOL WINAPI on_console_event(DWORD event) {
  const int signal_number = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
  if (interrupted.exchange(true)) end_now(first_signal.load());
  first_signal.store(signal_number);
  std::this_thread::sleep_for(kGracePeriod);
  end_now(signal_number);
}

}  // namespace

void install_interrupt_handler() {
  static std::once_flag installed;
  std::call_once(installed, [] { SetConsoleCtrlHandler(on_console_event, TRUE); });
}

const std::atomic<bool>& interrupt_flag() { return interrupted; }

int interrupt_signal() { return first_signal.load(); }

}  // namespace voxkiln::cli
