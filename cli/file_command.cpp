#include "cli/file_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/batch/input_weight.h"
#include "cli/option_checks.h"
#include "soundio/file_identity.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

// Whether some input is there to be worked on: standard input, or a name
// some file answers to. The shell hands on a pattern that matched nothing
// (drums/*.flac) as it is.
bool some_input_exists(const std::vector<std::string>& inputs) {
  return std::any_of(inputs.begin(), inputs.end(),
                     [](const std::string& input) { return input == "-" || soundio::file_id(input).has_value(); });
}

// Refuses an input no file answers to before its output is opened, so that
// the failure names the input (the -d folder is not made for it either).
void check_input_exists(const std::string& input) {
  struct stat status {};
  if (input == "-" || stat(input.c_str(), &status) == 0 || errno != ENOENT) return;
  const bool pattern = input.find_first_of("*?[") != std::string::npos;
  throw soundio::FileError(input, pattern ? "no such file (the shell found no file matching this pattern)"
                                          : "no such file");
}

// Whether every output the input makes is there already (-n skips it).
bool outputs_exist(const OutputTarget& target, const FileWork& work) {
  const auto exists = [](const std::string& path) {
    struct stat status {};
    return path != "-" && stat(path.c_str(), &status) == 0;
  };
  return exists(target.output) && (!work.companion || exists(work.companion(target.output)));
}

}  // namespace

void add_file_arguments(CLI::App& command, const CommandRecord& record, FileArguments& arguments) {
  command.add_option("inputs", arguments.inputs, record.takes)->type_name(record.input_name)->required();
  if (record.writes != nullptr) {
    add_output_options(command, arguments.output, record.writes);
    return;
  }
  arguments.output.jobs = default_job_count();
  command.add_option("-j,--jobs", arguments.output.jobs, "Files read in parallel (default: the number of cores)")
      ->type_name("N")
      ->check(whole_number(1, 1024));
}

int run_file_command(const CommandRecord& record, const Command& command, FileArguments& arguments) {
  arguments.inputs = distinct_inputs(arguments.inputs);
  FileWork work;
  if (const std::string problem = command.prepare(arguments, work); !problem.empty()) {
    return usage_error(record.name, problem);
  }
  const bool writes = record.writes != nullptr;
  const OutputOptions& output = arguments.output;
  std::vector<OutputTarget> targets(arguments.inputs.size());
  if (writes) {
    if (const int status = check_output_options(record.name, output, arguments.inputs); status != 0) return status;
    if (some_input_exists(arguments.inputs)) {
      if (const int status = make_output_folder(output); status != 0) return status;
    }
    targets = plan_outputs(arguments.inputs, output.output, output.folder, work.extension, work.companion);
  }
  const int32_t threads = std::max(1, output.jobs / static_cast<int>(arguments.inputs.size()));

  std::vector<BatchJob> jobs;
  for (size_t i = 0; i < arguments.inputs.size(); ++i) {
    const std::string& input = arguments.inputs[i];
    const OutputTarget& target = targets[i];
    jobs.push_back({input, input_weight(input), [&work, &output, &input, &target, i, threads] {
                      check_input_exists(input);
                      if (!target.conflict.empty()) throw soundio::FileError(input, target.conflict);
                      if (output.skip_existing && outputs_exist(target, work)) {
                        JobOutcome skipped;
                        skipped.skipped = true;
                        return skipped;
                      }
                      return work.one({i, input, target.output, output.force, threads});
                    }});
  }
  // Only a command that writes files shows progress: the others' output is
  // what they print.
  const BatchResult result = run_batch(std::move(jobs), {output.jobs, output.quiet || !writes, record.done_verb});
  if (work.after) work.after();
  return result.exit_status();
}

}  // namespace voxkiln::cli
