// voxkiln's entry point: the program (program.cpp), with the last word on
// what escapes it.
#include <exception>
#include <new>
#include <string>

#include "cli/batch/console.h"
#include "cli/batch/exit_status.h"
#include "cli/batch/interrupt.h"
#include "cli/program.h"
#include "soundio/posix_file.h"

namespace {

// A result lost on its way to standard output (a full disk, a closed pipe)
// is a failure, whatever the command made of its inputs.
int with_output_checked(int status) {
  const int error = voxkiln::cli::Console::get().finish_out();
  if (error == 0) return status;
  voxkiln::cli::Console::get().error("voxkiln: standard output: cannot write: " +
                                     voxkiln::soundio::system_reason(error));
  return status == voxkiln::cli::kExitOk ? voxkiln::cli::kExitInputFailed : status;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: a signal in the program's first milliseconds is handled
  // as any later one, never by the default action.
  voxkiln::cli::install_interrupt_handler();
  try {
    return with_output_checked(voxkiln::cli::run_program(argc, argv, VOXKILN_VERSION));
  } catch (const std::bad_alloc&) {
    voxkiln::cli::Console::get().error("voxkiln: not enough memory");
  } catch (const std::exception& error) {
    voxkiln::cli::Console::get().error(std::string("voxkiln: unexpected error: ") + error.what());
  }
  return voxkiln::cli::kExitInputFailed;
}
