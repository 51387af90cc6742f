// Ctrl-C and termination requests. The handler only raises a flag; the jobs
// look at it between pieces of work and stop, each removing its unfinished
// temporary file on the way out, so that an interrupt never leaves a
// partial file and never replaces an existing one.
#pragma once

#include <atomic>

namespace voxkiln::cli {

// Catches SIGINT, SIGTERM and SIGHUP from now on.
void install_interrupt_handler();

// Raised once any of those signals arrived.
const std::atomic<bool>& interrupt_flag();

// The signal that raised the flag; 0 while none has.
int interrupt_signal();

}  // namespace voxkiln::cli
