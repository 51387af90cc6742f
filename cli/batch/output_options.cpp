/*
 * Declares the options shared by commands that write files, checks what the parser cannot, and
 * makes the output folder. The parser fills the OutputOptions passed by reference, so that object
 * must outlive the parse. check_output_options then reads it and changes nothing on disk;
 * make_output_folder comes last. Both return 0 to go on, or an exit status once the problem is
 * printed on standard error.
 */
#include "cli/batch/output_options.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <CLI/CLI.hpp>

#include "cli/batch/batch.h"
#include "cli/batch/console.h"
#include "cli/batch/exit_status.h"
#include "cli/option_checks.h"
#include "soundio/utf8_path.h"

namespace voxkiln::cli {

void add_output_options(CLI::App& command, OutputOptions& options, const std::string& output_kind) {
  // Set before parsing, since the parser writes to jobs only when -j is given.
  options.jobs = default_job_count();
  CLI::Option* output =
      command.add_option("-o,--output", options.output, "The " + output_kind + " to write (one input only; - for standard output)")
          ->type_name("FILE");
  command.add_option("-d,--folder", options.folder, "Write every output into this folder (made if it does not exist)")
      ->type_name("DIR")
      ->excludes(output);
  // Kept in a variable because -n below excludes it: one run cannot both replace and skip existing
  // outputs.
  CLI::Option* force = command.add_flag("-f,--force", options.force, "Replace outputs that exist already; with -o -, write to a terminal too");
  command
      .add_flag("-n,--skip-existing", options.skip_existing,
                "Skip an input whose outputs exist already, counting it as done (a run stopped by Ctrl-C "
                "finishes when run again)")
      ->excludes(force);
  command.add_option("-j,--jobs", options.jobs, "Files converted in parallel (default: the number of cores)")
      ->type_name("N")
      ->check(whole_number(1, 1024));
  command.add_flag("-q,--quiet", options.quiet, "No progress line and no closing line; failures are still shown");
}

int usage_error(const std::string& command, const std::string& text) {
  Console::get().error(std::string(kProgramName) + ": " + command + ": " + text);
  Console::get().error(usage_hint(command));
  return kExitUsage;
}

int check_output_options(const std::string& command, const OutputOptions& options,
                         const std::vector<std::string>& inputs) {
  if (!options.output.empty() && inputs.size() > 1) {
    return usage_error(command, "-o names the output of one input, but " + std::to_string(inputs.size()) +
                                    " were given; use -d DIR for several");
  }
  // A - anywhere among the inputs is refused, even with -d, since a folder supplies no file name
  // either.
  if (options.output.empty() && std::find(inputs.begin(), inputs.end(), "-") != inputs.end()) {
    return usage_error(command, "standard input (-) has no name to give its output; name it with -o FILE, "
                                "or -o - for standard output");
  }
  if (!options.folder.empty()) {
    struct stat status {};
    // A failing stat passes here: a folder that does not exist yet is left to make_output_folder.
    if (stat(options.folder.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
      Console::get().error(file_message(options.folder, "is not a folder"));
      return kExitInputFailed;
    }
  }
  return 0;
}

int make_output_folder(const OutputOptions& options) {
  struct stat status {};
  // Anything already at the path counts as the folder, so check_output_options must have run first
  // to refuse a plain file.
  if (options.folder.empty() || stat(options.folder.c_str(), &status) == 0) return 0;
  std::error_code error;
  std::filesystem::create_directories(soundio::utf8_path(options.folder), error);
  if (error) {
    Console::get().error(file_message(options.folder, "cannot create the folder: " + error.message()));
    return kExitInputFailed;
  }
  if (!options.quiet) Console::get().error(file_message(options.folder, "folder created"));
  return 0;
}

}  // namespace voxkiln::cli
