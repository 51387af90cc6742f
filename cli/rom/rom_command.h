// voxkiln rom build|list|extract: sample ROMs of the MSM6295 and the YM2610's
// ADPCM-A, each subcommand in a file of its own.
#pragma once

#include "cli/commands.h"

namespace CLI {
class App;
}  // namespace CLI

namespace voxkiln::cli {

Command add_rom_build_command(CLI::App& rom);
Command add_rom_list_command(CLI::App& rom);
Command add_rom_extract_command(CLI::App& rom);

}  // namespace voxkiln::cli
