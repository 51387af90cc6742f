// voxkiln pdx: the group of the bank commands; runs the one that was named.
#include "cli/pdx/pdx_command.h"

#include <memory>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/batch/exit_status.h"

namespace voxkiln::cli {

Command add_pdx_command(CLI::App& group) {
  CLI::App* pdx = &group;
  pdx->require_subcommand(1);
  // Shared because the returned function runs after this one has returned, and its copy of the
  // pointer is what keeps the four commands alive until then.
  auto commands = std::make_shared<std::vector<Command>>();
  for (const auto add :
       {add_pdx_build_command, add_pdx_list_command, add_pdx_extract_command, add_pdx_check_command}) {
    commands->push_back(add(*pdx));
  }
  pdx->footer(
      "A PDX bank holds the ADPCM samples an X68000 song plays by note number: a table of\n"
      "96 notes per bank, then the data. Run 'voxkiln pdx COMMAND --help' for each command.");
  return {pdx, [commands] {
            for (const Command& command : *commands) {
              if (command.app->parsed()) return command.run();
            }
            // Not reached after a successful parse, since require_subcommand(1) makes the parser
            // refuse a command line that names none of them.
            return kExitUsage;
          }};
}

}  // namespace voxkiln::cli
