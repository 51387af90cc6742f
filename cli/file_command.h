// The batch around a file command's work on one file, done once for every
// such command (commands.h): its inputs and output options added to its
// subcommand; once parsed, each input taken once, the command's own checks
// and then the output options' checked, the -d folder made only once every
// check has passed and some input is there to go in it, each input's output
// planned, and the files run as a batch.
#pragma once

#include "cli/commands.h"

namespace voxkiln::cli {

// Adds the inputs and, for a command that writes files, -o, -d, -f, -j and
// -q (else -j alone) to command, writing into arguments.
void add_file_arguments(CLI::App& command, const CommandRecord& record, FileArguments& arguments);

// Runs the parsed command on its files; the exit status.
int run_file_command(const CommandRecord& record, const Command& command, FileArguments& arguments);

}  // namespace voxkiln::cli
