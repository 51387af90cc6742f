#include "cli/program.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/option_checks.h"
#include "cli/batch/console.h"
#include "cli/batch/exit_status.h"
#include "cli/batch/interrupt.h"
#include "soundio/sound_reader.h"

namespace voxkiln::cli {
namespace {

constexpr const char* kDescription =
    "voxkiln: sound files to the 4-bit ADPCM of the OKI MSM6258 (Sharp X68000), and back.";

constexpr const char* kFooter =
    "Run 'voxkiln help COMMAND' or 'voxkiln COMMAND --help' for a command's options.\n\n"
    "Exit status: 0 when every file succeeded, 1 when some input failed (the others are\n"
    "still converted), 2 for a usage error, 128 + the signal when interrupted (130 for Ctrl-C).";

// The subcommand the command line chose, or nullptr.
const Command* chosen(const std::vector<Command>& commands) {
  for (const Command& command : commands) {
    if (command.app->parsed()) return &command;
  }
  return nullptr;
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

  std::vector<Command> commands;
  for (const AddCommand add : kCommands) commands.push_back(add(program));
  std::string help_topic;
  CLI::App* help = program.add_subcommand("help", "Show the options of a command, or this overview");
  help->add_option("command", help_topic, "A command")->type_name("COMMAND");

  try {
    program.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version end the parse too, successfully.
    if (error.get_exit_code() == 0) return program.exit(error);
    const Command* command = chosen(commands);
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
    if (!where.empty()) where.back() = ':', where += ' ';
    const std::string message = usage_text(error, failed);
    Console::get().error(std::string(kProgramName) + ": " + where + message);
    Console::get().error("Run '" + std::string(kProgramName) + " help" +
                         (command != nullptr ? " " + command->app->get_name() : std::string()) +
                         "' for the options.");
    return kExitUsage;
  }

  if (help->parsed()) {
    // The program's own overview: help() would describe the chosen
    // subcommand, which is `help` itself.
    const std::string overview = program.get_formatter()->make_help(&program, std::string(kProgramName), CLI::AppFormatMode::Normal);
    if (help_topic.empty()) {
      Console::get().out(overview);
      return kExitOk;
    }
    for (const Command& command : commands) {
      if (command.app->get_name() == help_topic) {
        Console::get().out(command.app->help(std::string(kProgramName)));
        return kExitOk;
      }
    }
    Console::get().error(std::string(kProgramName) + ": help: no command " + help_topic);
    std::cerr << overview;
    return kExitUsage;
  }
  const Command* command = chosen(commands);
  if (command == nullptr) {
    std::cerr << program.help();
    return kExitUsage;
  }
  soundio::show_decoder_diagnostics(verbose);
  install_interrupt_handler();
  return command->run();
}

}  // namespace voxkiln::cli
