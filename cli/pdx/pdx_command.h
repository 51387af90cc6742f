// voxkiln pdx build|list|extract|check: PDX sample banks. The pdx command holds
// the four as subcommands of its own, each in a file of its own.
#pragma once

#include "cli/commands.h"

// The command-line parser (CLI11), declared only: its header costs every
// file that includes it seconds to compile.
namespace CLI {
class App;
}  // namespace CLI

namespace voxkiln::cli {

Command add_pdx_build_command(CLI::App& pdx);
Command add_pdx_list_command(CLI::App& pdx);
Command add_pdx_extract_command(CLI::App& pdx);
Command add_pdx_check_command(CLI::App& pdx);

}  // namespace voxkiln::cli
