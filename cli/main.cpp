// voxkiln's entry point: the program (program.cpp), with the last word on
// what escapes it.
#include <exception>
#include <new>
#include <string>

#include "cli/batch/console.h"
#include "cli/batch/exit_status.h"
#include "cli/program.h"

int main(int argc, char** argv) {
  try {
    return voxkiln::cli::run_program(argc, argv, VOXKILN_VERSION);
  } catch (const std::bad_alloc&) {
    voxkiln::cli::Console::get().error("voxkiln: not enough memory");
  } catch (const std::exception& error) {
    voxkiln::cli::Console::get().error(std::string("voxkiln: unexpected error: ") + error.what());
  }
  return voxkiln::cli::kExitInputFailed;
}
