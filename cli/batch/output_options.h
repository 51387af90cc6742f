// Where a command's outputs go and how it runs (-o, -d, -f, -n, -j, -q), for
// every command that writes a file per input.
#pragma once

#include <string>
#include <vector>

// The command-line parser (CLI11), declared only: its header costs every
// file that includes it seconds to compile.
namespace CLI {
class App;
}  // namespace CLI

namespace voxkiln::cli {

struct OutputOptions {
  std::string output;  // -o: the output of a single input
  std::string folder;  // -d: the folder of every output
  bool force = false;
  bool skip_existing = false;  // -n: an input whose outputs exist is done already
  int jobs = 0;        // 0 until parsed: then the default
  bool quiet = false;
};

// Adds -o/--output, -d/--folder, -f/--force, -n/--skip-existing, -j/--jobs
// and -q/--quiet.
// output_kind says what -o names ("ADPCM file").
void add_output_options(CLI::App& command, OutputOptions& options, const std::string& output_kind);

// A usage error the parser cannot see, printed as "voxkiln: COMMAND: text"
// with the pointer to the command's help; returns the usage exit status.
int usage_error(const std::string& command, const std::string& text);

// Checks -o against the number of inputs and -d against the file system,
// printing the problem: a -d that names something other than a folder is
// refused, one that names nothing yet is made later (make_output_folder).
// 0 when fine, else the exit status to end with. Creates nothing.
int check_output_options(const std::string& command, const OutputOptions& options,
                         const std::vector<std::string>& inputs);

// Makes the -d folder, with its parents, when it does not exist (saying so
// unless quiet), as `mkdir -p` would. 0 when it is there, else the exit
// status to end with. Called once every check has passed, so that a refused
// command line makes no folder.
int make_output_folder(const OutputOptions& options);

}  // namespace voxkiln::cli
