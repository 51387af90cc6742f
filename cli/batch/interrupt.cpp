/*
 * Catches the signals with a handler that does nothing but store to two lock-free atomics, which
 * the accessors read back.
 */
#include "cli/batch/interrupt.h"

#include <signal.h>

namespace voxkiln::cli {
namespace {

std::atomic<bool> interrupted{false};
std::atomic<int> first_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

extern "C" void on_interrupt(int signal_number) {
  int none = 0;
  // Succeeds only while first_signal is still 0, so a later signal cannot replace the first. It
  // comes before the flag, so that whoever sees the flag raised also finds a number.
  first_signal.compare_exchange_strong(none, signal_number);
  interrupted.store(true);
}

}  // namespace

void install_interrupt_handler() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // Reads and writes in progress go on; the flag is looked at after them.
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

const std::atomic<bool>& interrupt_flag() { return interrupted; }

int interrupt_signal() { return first_signal.load(); }

}  // namespace voxkiln::cli
