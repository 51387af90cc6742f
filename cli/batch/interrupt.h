// Ctrl-C and termination requests. The signals are taken by a thread of
// their own: it raises a flag, which the jobs look at between pieces of work
// so that they stop and remove their unfinished temporary files. A command
// that has not ended by itself a moment later (blocked reading a pipe or a
// device, or deep in a library's read) is ended by that thread: every
// unfinished temporary is removed and the program exits with 128 + the
// signal. So an interrupt never leaves a partial file, never replaces an
// existing one, and is never ignored.
#pragma once

#include <atomic>

namespace voxkiln::cli {

// Catches SIGINT, SIGTERM and SIGHUP from now on. Called once, before any
// other thread starts (the threads started later inherit the blocked
// signals, so that only the watching thread takes them).
void install_interrupt_handler();

// Raised once any of those signals arrived.
const std::atomic<bool>& interrupt_flag();

// The signal that raised the flag; 0 while none has.
int interrupt_signal();

}  // namespace voxkiln::cli
