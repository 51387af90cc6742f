// The program's commands, as records: each says what it takes and writes,
// and a file of its own adds its options and says how it runs. A command
// that works on each input file on its own (encode, decode, info) gives
// only the work on one file; the program does the rest once for all of
// them (file_command.h). A new command is such a file and a line in
// kCommands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/batch/batch.h"
#include "cli/batch/output_options.h"
#include "cli/batch/output_paths.h"

// The command-line parser (CLI11), declared only: its header costs every
// file that includes it seconds to compile.
namespace CLI {
class App;
}  // namespace CLI

namespace voxkiln::cli {

// What the program parsed for a file command: its inputs (each file once by
// the time the command sees them) and the options of its outputs.
struct FileArguments {
  std::vector<std::string> inputs;
  OutputOptions output;
};

// One file of a file command's batch.
struct FileTask {
  size_t index = 0;    // among the inputs
  std::string input;
  std::string output;  // planned for it; empty for a command that writes no file
  bool force = false;  // -f: the output may replace a file
  // Threads the work may use besides the files running beside it: the
  // batch's share of -j per file.
  int32_t threads = 1;
};

// What a file command makes of its options once they are parsed.
struct FileWork {
  std::string extension;      // of the outputs named after their inputs (".pcm")
  CompanionOutput companion;  // a second output beside each output; may be empty
  // The work on one file: throws soundio::FileError for a failure.
  std::function<JobOutcome(const FileTask&)> one;
  // Runs once the batch has (info --json prints the facts it kept); may be
  // empty.
  std::function<void()> after;
};

// How a command runs once parsed: as a whole, or a file at a time.
struct Command {
  using Run = std::function<int()>;
  using Prepare = std::function<std::string(const FileArguments&, FileWork&)>;

  Command() = default;
  Command(CLI::App* subcommand, Run runs) : app(subcommand), run(std::move(runs)) {}
  Command(CLI::App* subcommand, Prepare prepares) : app(subcommand), prepare(std::move(prepares)) {}

  CLI::App* app = nullptr;  // the subcommand, owned by the program's parser
  // A command that runs as a whole (pdx, report): runs it; returns the exit
  // status.
  Run run;
  // A file command: checks what the parser could not and fills in the
  // work; returns the usage error's text, empty when all is well. Nothing
  // may be created here: the program runs it before its own checks.
  Prepare prepare;
};

struct CommandRecord {
  const char* name;
  const char* summary;  // its line in `voxkiln --help`
  // A file command's inputs: their name in the usage line and what they
  // are; nullptr for a command that runs as a whole.
  const char* input_name;
  const char* takes;
  // What -o names ("ADPCM file"); nullptr for a file command that writes
  // only on standard output (it gets -j alone).
  const char* writes;
  const char* done_verb;  // the closing line's ("3 files converted")
  // Adds the command's own options to its subcommand, which the program
  // made (with the inputs and output options of a file command).
  Command (*add)(CLI::App& command);
};

Command add_encode_command(CLI::App& command);
Command add_decode_command(CLI::App& command);
Command add_info_command(CLI::App& command);
Command add_pdx_command(CLI::App& command);
Command add_report_command(CLI::App& command);
Command add_rom_command(CLI::App& command);

// In the order `voxkiln --help` lists them.
inline constexpr CommandRecord kCommands[] = {
    {"encode", "Convert sound files to MSM6258 ADPCM (.pcm)", "IN",
     "Sound files (WAVE, AIFF, FLAC, Ogg, MP3, ...: any channels, any rate) or .pcm/.adp/.adpcm ADPCM "
     "files; - for a sound file on standard input",
     "ADPCM file", "converted", add_encode_command},
    {"decode", "Turn MSM6258 ADPCM into a sound file: what the chip will play", "IN",
     "ADPCM files (.pcm, .adp, .adpcm; - for standard input)", "sound file (.wav, .flac, .aiff)", "decoded",
     add_decode_command},
    {"info", "Show what sound files and ADPCM files hold", "FILE", "Sound files, or .pcm/.adp/.adpcm ADPCM files",
     nullptr, "read", add_info_command},
    {"pdx", "Build, list and take apart PDX sample banks", nullptr, nullptr, nullptr, nullptr, add_pdx_command},
    {"report", "Measure an ADPCM file against its source under each decoder model; draw it", nullptr, nullptr,
     nullptr, nullptr, add_report_command},
    {"rom", "Build, list and take apart MSM6295 and YM2610 ADPCM-A sample ROMs", nullptr, nullptr, nullptr, nullptr,
     add_rom_command},
};

}  // namespace voxkiln::cli
