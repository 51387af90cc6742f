// voxkiln rom build LIST -o ROM --chip msm6295|ym2610-adpcma: a sample ROM
// from a list in the PDX lists' form (number = file, each line's encoding
// options after it). ADPCM files are packed as they are, in the chip's
// nibble order; sound files are encoded for the chip in parallel. Any
// problem of the list, a sample or the layout leaves nothing written.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/batch/batch.h"
#include "cli/batch/console.h"
#include "cli/batch/exit_status.h"
#include "cli/batch/input_weight.h"
#include "cli/batch/interrupt.h"
#include "cli/batch/output_options.h"
#include "cli/encoders/chip_options.h"
#include "cli/encoders/encode_options.h"
#include "cli/encoders/encoder_modes.h"
#include "cli/encoders/source.h"
#include "cli/option_checks.h"
#include "cli/pdx/pdx_files.h"
#include "cli/pdx/pdx_line_options.h"
#include "cli/rom/rom_command.h"
#include "codec/adpcm.h"
#include "pdx/list_parser.h"
#include "rom/rom_layout.h"
#include "soundio/adpcm_file.h"
#include "soundio/file_identity.h"
#include "soundio/file_kind.h"
#include "soundio/output_file.h"
#include "soundio/soundio_error.h"
#include "soundio/utf8_path.h"

namespace voxkiln::cli {
namespace {

// What the command line gave. The parser writes into these fields, so the object must stay in
// place until the command has run.
struct RomBuildOptions {
  std::string list;
  std::string output;
  ListEncodingOption encoding;
  EncoderOptions encoder;
  ChipOptions chip;
  // Tells a rate that was typed from the default one, which settings.rate alone cannot show.
  const CLI::Option* rate_option = nullptr;
  bool force = false;
  int jobs = 1;
  bool quiet = false;
};

// One line of the list on its way into the ROM. The list gives its line, path and number, the
// batch job fills rom.bytes, and name_samples sets rom.name last.
struct Sample {
  int line = 0;
  std::string path;
  bool adpcm = false;
  EncoderOptions encoder;
  rom::RomSample rom;
};

// Gives "arcade.lst:12", which stands in the file's place in messages so that they point to the
// line of the list.
std::string where(const std::string& list, int line) { return list + ":" + std::to_string(line); }

// The error_code form returns false for a path that cannot be examined, where the other form would
// throw out of the list parser.
bool is_regular_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(soundio::utf8_path(path), error);
}

// A line's options for a sample of a chip that plays every sample at one
// rate: as pdx build takes them, but neither another rate nor another mode.
std::string line_problem(const pdx::ListDefinition& definition, bool adpcm, const EncoderOptions& base,
                         EncoderOptions& encoder) {
  // ADPCM is not encoded again, so an option could have no effect on it; the first one is named in
  // the message.
  if (adpcm && !definition.options.empty()) {
    return "'" + definition.options.front() + "' applies to sound files; " + definition.written +
           " is ADPCM and is packed as it is";
  }
  // Each line starts from the command line's options, so one line's gain or trim does not carry
  // over to the next.
  encoder = base;
  if (std::string problem = apply_line_options(definition.options, encoder); !problem.empty()) return problem;
  // The resulting rate is compared, not the word: rate= with the chip's own rate passes, and so
  // does the base mode below.
  if (encoder.settings.rate != base.settings.rate) {
    return "rate=: the chip plays every sample at " + std::to_string(base.settings.rate) + " Hz (--clock and --pin7 set it)";
  }
  if (encoder.mode != base.mode) return "mode=: only best mode encodes for the chip";
  return {};
}

// The samples' names in the map: their files' names as identifiers, the
// number added where two would be the same.
void name_samples(std::vector<Sample>& samples) {
  // The counts must be complete before a name changes, hence two passes. Samples 1 and 5 that both
  // come out as "kick" become kick_1 and kick_5, the first as well as the second, while a name
  // used once stays plain.
  std::map<std::string, int> uses;
  for (Sample& s : samples) {
    s.rom.name = rom::identifier(stem_of(s.path));
    ++uses[s.rom.name];
  }
  for (Sample& s : samples) {
    if (uses[s.rom.name] > 1) s.rom.name += "_" + std::to_string(s.rom.number);
  }
}

// The job holds references to the sample, the list's name and the chip's row, so all three must
// outlive the batch and the vector of samples must not grow meanwhile. Jobs running in parallel do
// not collide, as each fills only its own sample's bytes.
BatchJob sample_job(Sample& sample, const std::string& list, const chips::ChipRow& chip) {
  return {sample.path, input_weight(sample.path), [&sample, &list, &chip] {
            try {
              JobOutcome outcome;
              std::vector<uint8_t>& bytes = sample.rom.bytes;
              if (sample.adpcm) {
                bytes = soundio::read_adpcm(sample.path);
              } else {
                const std::unique_ptr<SampleStream> source = open_source(
                    sample.path, {sample.encoder.channel, sample.encoder.input_rate, sample.encoder.keep_truncated, {}, 1},
                    sample.encoder.settings.level.normalize);
                // The lookup's result is used directly, so the mode must be a known one by now;
                // line_problem has held it to the command line's mode.
                const auto encoder = find_encoder_mode(sample.encoder.mode)->make(sample.encoder.settings);
                // The encoder delivers its output in pieces, which are appended in the order they
                // come.
                const EncodeOutcome encoded = encoder->encode(*source, [&bytes](std::span<const uint8_t> piece) {
                  bytes.insert(bytes.end(), piece.begin(), piece.end());
                });
                // Only encoded sound is converted. Bytes from an ADPCM file are expected to be in
                // the chip's nibble order already.
                convert_nibble_order(bytes, chip.nibble_order);
                outcome.audio_seconds = encoded.seconds;
                for (const std::string& warning : encoded.warnings) {
                  outcome.warnings.push_back(file_message(where(list, sample.line), sample.path + ": " + warning));
                }
              }
              // Holds for both kinds of sample: an empty ADPCM file and a sound that encodes to
              // nothing fail here, before the layout.
              if (bytes.empty()) throw soundio::FileError(sample.path, "holds no ADPCM data; a sample needs at least one byte");
              return outcome;
            } catch (const soundio::FileError& error) {
              // Thrown again with the list's line as the file, and the sample's path moved into
              // the text, so the batch reports both.
              throw soundio::FileError(where(list, sample.line), error.file() + ": " + error.what());
            }
          }};
}

// Runs in stages, each ending the command if it fails: settle chip and options, read the list,
// check every line, encode, lay out the ROM, write. The checks that need no encoding come first,
// so a mistake in the list shows before the long work starts.
int run_rom_build(RomBuildOptions& options) {
  Console& console = Console::get();
  const char* command = "rom build";
  if (std::string problem = finish_encoder_options(options.encoder); !problem.empty()) return usage_error(command, problem);
  const bool rate_given = options.rate_option->count() > 0;
  ChipChoice choice;
  // The rate is passed on only when it was typed; otherwise nullopt leaves the choice to the
  // chip's options.
  if (std::string problem = resolve_chip(options.chip, rate_given ? std::optional(options.encoder.settings.rate)
                                                                  : std::nullopt, choice);
      !problem.empty()) {
    return usage_error(command, problem);
  }
  const chips::ChipRow& chip = choice.row();
  if (chip.layout == chips::Layout::kFiles) {
    return usage_error(command, "--chip: the " + std::string(chip.name) +
                                    " has no sample ROM (its banks are PDX files: voxkiln pdx build); "
                                    "name msm6295 or ym2610-adpcma");
  }
  if (std::string problem = fit_encoder_to_chip(choice, rate_given, command, options.encoder); !problem.empty()) {
    return usage_error(command, problem);
  }
  const std::string& list_name = options.list;
  if (list_name == soundio::kStandardStream && options.output.empty()) {
    return usage_error(command, "a list from standard input (-) has no name to give the ROM; name it with -o ROM");
  }
  const std::string output = options.output.empty() ? with_extension(list_name, ".rom") : options.output;
  // Chips with the block layout also get a C header and an assembler file, named after the ROM:
  // neo.rom, neo.h and neo.inc. The ROM must stay first and the header second, since the writing
  // loop and the summary go by position.
  const bool has_map = chip.layout == chips::Layout::kBlocks;
  const std::vector<std::string> outputs =
      has_map ? std::vector<std::string>{output, with_extension(output, ".h"), with_extension(output, ".inc")}
              : std::vector<std::string>{output};
  pdx::ParsedList list;
  try {
    // Sample paths are resolved against the list's own folder. The destinations are checked here
    // too, so an output that may not be replaced is refused before anything is encoded.
    const std::string text = read_pdx_list(list_name, options.encoding.encoding());
    list = pdx::parse_list(text, folder_of(list_name), is_regular_file, folder_names_reader());
    for (const std::string& out : outputs) soundio::check_destination(out, {options.force, list_name});
  } catch (const soundio::FileError& error) {
    console.error(file_message(error));
    return kExitInputFailed;
  }
  // Notes are shown but do not stop the build, unlike the problems.
  for (const pdx::ListProblem& note : list.notes) console.error(std::string(kProgramName) + ": " + pdx::describe(list_name, note));
  std::vector<pdx::ListProblem> problems = list.problems;
  std::vector<Sample> samples;
  for (const pdx::ListDefinition& definition : list.definitions) {
    Sample s;
    s.line = definition.line;
    s.path = definition.path;
    s.adpcm = soundio::input_kind(definition.path) == soundio::InputKind::kAdpcm;
    s.rom.number = definition.index;
    std::string problem = line_problem(definition, s.adpcm, options.encoder, s.encoder);
    for (const std::string& out : outputs) {
      // Writing the ROM or its map over one of its own samples would destroy the source. Only the
      // first problem of a line is kept.
      if (problem.empty() && soundio::same_file(definition.path, out)) problem = "the ROM's " + out + " would replace this sample file";
    }
    if (!problem.empty()) {
      // The loop goes on after a bad line, so one run reports the problems of all lines.
      problems.push_back({definition.line, problem});
      continue;
    }
    samples.push_back(std::move(s));
  }
  // Merges the parser's problems with those found above into the order of the lines; being stable,
  // the sort keeps the parser's first where two share a line.
  std::stable_sort(problems.begin(), problems.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
  for (const pdx::ListProblem& problem : problems) console.error(std::string(kProgramName) + ": " + pdx::describe(list_name, problem));
  if (!problems.empty()) {
    console.error(file_message(list_name, plural(problems.size(), "problem", "problems") + "; no ROM written"));
    return kExitInputFailed;
  }
  if (samples.empty()) {
    console.error(file_message(list_name, "defines no sample; no ROM written"));
    return kExitInputFailed;
  }
  std::vector<BatchJob> jobs;
  // samples has its final size by now, so the references that the jobs take stay valid.
  for (Sample& s : samples) jobs.push_back(sample_job(s, list_name, chip));
  const BatchResult result = run_batch(std::move(jobs), {options.jobs, options.quiet, "ready"});
  if (result.exit_status() != kExitOk) {
    console.error(file_message(list_name, "no ROM written"));
    return result.exit_status();
  }
  // Must come after the last sample is known, since a name's suffix depends on all the others, and
  // before the samples' ROM parts are moved away below.
  name_samples(samples);
  std::vector<rom::RomSample> pieces;
  // The layout knows samples by number only; this map leads from the number in its error back to
  // the line of the list.
  std::map<int, int> line_of;
  for (Sample& s : samples) {
    line_of[s.rom.number] = s.line;
    pieces.push_back(std::move(s.rom));
  }
  const rom::RomImage image = rom::build_rom(choice.chip, pieces);
  if (!image.error.empty()) {
    const auto line = line_of.find(image.error_number);
    // An error that belongs to no single sample finds no line and is reported for the list as a
    // whole.
    console.error(file_message(line == line_of.end() ? list_name : where(list_name, line->second),
                               image.error + "; no ROM written"));
    return kExitInputFailed;
  }
  std::vector<std::string> texts;
  // These go to outputs[1] and outputs[2] in this order. Without a map the vector stays empty and
  // only the ROM is written.
  if (has_map) {
    texts.push_back(rom::c_header(image.entries, file_name_of(output)));
    texts.push_back(rom::assembler_definitions(image.entries, file_name_of(output)));
  }
  try {
    // All files are opened and written before the first is committed, so a failure while writing
    // the map does not leave a new ROM without it.
    std::vector<std::unique_ptr<soundio::OutputFile>> files;
    for (const std::string& out : outputs) files.push_back(std::make_unique<soundio::OutputFile>(out, soundio::OutputRules{options.force, list_name}));
    files[0]->write(image.bytes);
    for (size_t i = 0; i < texts.size(); ++i) {
      files[i + 1]->write({reinterpret_cast<const uint8_t*>(texts[i].data()), texts[i].size()});
    }
    // The last look for an interrupt, just before the commits; Ctrl-C here ends with status 130.
    if (interrupt_flag().load()) {
      console.error(file_message(output, "interrupted; no ROM written"));
      return kExitSignalBase + interrupt_signal();
    }
    for (const auto& file : files) file->commit();
  } catch (const soundio::FileError& error) {
    console.error(file_message(error));
    return kExitInputFailed;
  }
  if (!options.quiet) {
    std::string text = output + ": " + std::string(chip.title) + ", " +
                       plural(image.entries.size(), chip.layout == chips::Layout::kPhraseTable ? "phrase" : "sample",
                              chip.layout == chips::Layout::kPhraseTable ? "phrases" : "samples") +
                       ", " + std::to_string(image.bytes.size()) + " bytes of " + std::to_string(chip.capacity) +
                       ", at " + timing_text(choice);
    if (has_map) text += "; addresses in " + outputs[1] + " and " + outputs[2];
    console.out(text + "\n");
  }
  return kExitOk;
}

}  // namespace

// The options live in a shared pointer, because the parser writes to them and the run function
// reads them after this function has returned.
Command add_rom_build_command(CLI::App& rom) {
  auto options = std::make_shared<RomBuildOptions>();
  options->jobs = default_job_count();
  CLI::App* command = rom.add_subcommand("build", "Build an MSM6295 or YM2610 ADPCM-A sample ROM from a list");
  command->add_option("list", options->list, "The list: which sample file each phrase or sample number is")
      ->type_name("LIST")
      ->required();
  command->add_option("-o,--output", options->output, "The ROM to write (default: the list's name with .rom)")
      ->type_name("ROM");
  add_list_encoding_option(*command, options->encoding);
  add_encoder_options(*command, options->encoder);
  add_chip_options(*command, options->chip, "ROM is for");
  // get_option throws when there is no such option, so these two lines must follow the calls that
  // add --rate and --chip.
  command->get_option("--chip")->required();
  options->rate_option = command->get_option("--rate");
  command->add_flag("-f,--force", options->force, "Replace the ROM (and its map) if they exist already");
  command->add_option("-j,--jobs", options->jobs, "Samples encoded in parallel (default: the number of cores)")
      ->type_name("N")
      ->check(whole_number(1, 1024));
  command->add_flag("-q,--quiet", options->quiet, "No progress line and no summary; problems are still shown");
  command->footer(std::string(
      "The list is a PDX list: one definition per line, N=FILE or N FILE, '*' or '#' after\n"
      "whitespace starts a comment, UTF-8 or Shift-JIS. N is the MSM6295's phrase (1-127) or\n"
      "the ADPCM-A's sample number. After FILE a line may give ") + kPdxLineOptionsHelp +
      "\n(rate= only as the chip's own rate, mode= only best). ADPCM files (.pcm) are packed as they are,\n"
      "in the chip's nibble order. Phrases or samples whose data is the same share it.\n\n"
      "Examples:\n"
      "  voxkiln rom build arcade.lst --chip msm6295 --clock 1056000 -o arcade.rom\n"
      "  voxkiln rom build neo.lst --chip ym2610-adpcma -o neo.rom   neo.rom, neo.h, neo.inc");
  return {command, [options] { return run_rom_build(*options); }};
}

}  // namespace voxkiln::cli
