#include "cli/program.h"

#include <deque>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/file_command.h"
#include "cli/option_checks.h"
#include "cli/batch/console.h"
#include "cli/batch/exit_status.h"
#include "soundio/sound_reader.h"

namespace voxkiln::cli {
namespace {

constexpr const char* kDescription =
    "voxkiln: sound files to the 4-bit ADPCM of the OKI MSM6258 (Sharp X68000), and back.";

constexpr const char* kFooter =
    "Run 'voxkiln help COMMAND' or 'voxkiln COMMAND --help' for a command's options.\n\n"
    "Exit status: 0 when every file succeeded, 1 when some input failed (the others are\n"
    "still converted), 2 for a usage error, 128 + the signal when interrupted (130 for Ctrl-C).";

// A command as the program holds it: its record, what it added, and for a
// file command what was parsed for it.
struct ProgramCommand {
  const CommandRecord* record;
  Command command;
  FileArguments arguments;
};

// The subcommand the command line chose, or nullptr.
ProgramCommand* chosen(std::deque<ProgramCommand>& commands) {
  for (ProgramCommand& command : commands) {
    if (command.command.app->parsed()) return &command;
  }
  return nullptr;
}

// The command the words of `voxkiln help WORD...` name ("pdx build"), or
// nullptr.
const CLI::App* help_topic(const CLI::App& program, const std::vector<std::string>& words) {
  const CLI::App* app = &program;
  for (const std::string& word : words) {
    const std::vector<const CLI::App*> found =
        app->get_subcommands([&word](const CLI::App* sub) { return sub->get_name() == word && sub->get_name() != "help"; });
    if (found.empty()) return nullptr;
    app = found.front();
  }
  return app;
}

// The usage line's name of a subcommand: "voxkiln pdx build".
std::string full_name(const CLI::App* app) {
  std::string name = app->get_name();
  for (const CLI::App* parent = app->get_parent(); parent != nullptr; parent = parent->get_parent()) {
    name = (parent->get_parent() == nullptr ? std::string(kProgramName) : parent->get_name()) + " " + name;
  }
  return name;
}

}  // namespace

int run_program(int argc, char** argv, std::string_view version) {
  CLI::App program(kDescription, std::string(kProgramName));
  program.set_version_flag("--version", std::string(kProgramName) + " " + std::string(version));
  program.require_subcommand(0, 1);
  program.footer(kFooter);
  program.get_formatter()->column_width(32);
  // -v anywhere on the line, before or after the command's name: the
  // commands pass the options they do not know on to here.
  bool verbose = false;
  program.add_flag("-v,--verbose", verbose, "Also show the sound decoders' own notes on damaged files");
  program.fallthrough();

  // A deque: the parser writes into each command's arguments where they lie.
  std::deque<ProgramCommand> commands;
  for (const CommandRecord& record : kCommands) {
    ProgramCommand& entry = commands.emplace_back(ProgramCommand{&record, {}, {}});
    CLI::App* app = program.add_subcommand(record.name, record.summary);
    entry.command = record.add(*app);
    entry.command.app = app;
    if (record.input_name != nullptr) add_file_arguments(*app, record, entry.arguments);
  }
  std::vector<std::string> topic;
  CLI::App* help = program.add_subcommand("help", "Show the options of a command, or this overview");
  help->add_option("command", topic, "A command, and a subcommand of it ('help pdx build')")->type_name("COMMAND");

  try {
    program.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end the parse too, successfully.
    if (error.get_exit_code() == 0) return program.exit(error);
    const ProgramCommand* command = chosen(commands);
    // The message names the command as typed, down to the subcommand that
    // failed ("pdx build: ..."), and says what is wrong in the program's
    // words (option_checks.h).
    std::string where;
    const CLI::App* failed = &program;
    for (std::vector<CLI::App*> parsed = program.get_subcommands(); !parsed.empty();
         parsed = failed->get_subcommands()) {
      failed = parsed.front();
      where += failed->get_name() + " ";
    }
    // `voxkiln help` takes the same words ("help pdx build").
    const std::string help_words = command != nullptr && !where.empty() ? where.substr(0, where.size() - 1) : "";
    if (!where.empty()) where.back() = ':', where += ' ';
    const std::string message = usage_text(error, failed);
    Console::get().error(std::string(kProgramName) + ": " + where + message);
    Console::get().error(usage_hint(help_words));
    return kExitUsage;
  }

  if (help->parsed()) {
    // The program's own overview: help() would describe the chosen
    // subcommand, which is `help` itself.
    const std::string overview = program.get_formatter()->make_help(&program, std::string(kProgramName), CLI::AppFormatMode::Normal);
    if (topic.empty()) {
      Console::get().out(overview);
      return kExitOk;
    }
    if (const CLI::App* app = help_topic(program, topic)) {
      Console::get().out(app->help(full_name(app->get_parent())));
      return kExitOk;
    }
    std::string words;
    for (const std::string& word : topic) words += (words.empty() ? "" : " ") + word;
    Console::get().error(std::string(kProgramName) + ": help: no command " + words);
    std::cerr << overview;
    return kExitUsage;
  }
  ProgramCommand* command = chosen(commands);
  if (command == nullptr) {
    std::cerr << program.help();
    return kExitUsage;
  }
  soundio::show_decoder_diagnostics(verbose);
  if (command->command.run) return command->command.run();
  return run_file_command(*command->record, command->command, command->arguments);
}

}  // namespace voxkiln::cli
