// The program's commands. Each is a file that adds its subcommand to the
// parser and returns what runs it; a new command is such a file and a line
// in kCommands.
#pragma once

#include <functional>

// The command-line parser (CLI11), declared only: its header costs every
// file that includes it seconds to compile.
namespace CLI {
class App;
}  // namespace CLI

namespace voxkiln::cli {

struct Command {
  CLI::App* app;             // the subcommand, owned by the program's parser
  std::function<int()> run;  // runs it once parsed; returns the exit status
};

using AddCommand = Command (*)(CLI::App& program);

Command add_encode_command(CLI::App& program);
Command add_decode_command(CLI::App& program);
Command add_info_command(CLI::App& program);
Command add_pdx_command(CLI::App& program);
Command add_report_command(CLI::App& program);

// In the order `voxkiln --help` lists them.
inline constexpr AddCommand kCommands[] = {
    add_encode_command,
    add_decode_command,
    add_info_command,
    add_pdx_command,
    add_report_command,
};

}  // namespace voxkiln::cli
