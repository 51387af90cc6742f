/*
 * Puts the build, list and extract subcommands on the CLI11 group it is given and returns a
 * Command that, once the arguments are parsed, runs whichever of them was named.
 */
#include "cli/rom/rom_command.h"

#include <memory>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/batch/exit_status.h"

namespace voxkiln::cli {

Command add_rom_command(CLI::App& group) {
  CLI::App* rom = &group;
  rom->require_subcommand(1);
  // The returned lambda runs after this function has ended, so it shares ownership of the list.
  auto commands = std::make_shared<std::vector<Command>>();
  for (const auto add : {add_rom_build_command, add_rom_list_command, add_rom_extract_command}) {
    commands->push_back(add(*rom));
  }
  rom->footer(
      "An MSM6295 ROM holds a table of phrases 1-127 at 0 (8 bytes each: start and inclusive end,\n"
      "3 bytes big-endian each) and their data, 256 KiB at most. A YM2610 ADPCM-A ROM holds\n"
      "samples in 256-byte blocks, none across a 1 MiB boundary; their addresses go in a C\n"
      "header (ROM.h) and assembler definitions (ROM.inc) beside it. Run 'voxkiln rom COMMAND\n"
      "--help' for each command.");
  return {rom, [commands] {
            for (const Command& command : *commands) {
              // require_subcommand(1) lets exactly one through, so the first match is the one.
              if (command.app->parsed()) return command.run();
            }
            return kExitUsage;
          }};
}

}  // namespace voxkiln::cli
