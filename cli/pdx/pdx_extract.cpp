// voxkiln pdx extract BANK.pdx [-d DIR]: each used note's data as
// NAME_BNN.pcm (bank B, note NN) and/or decoded to NAME_BNN.wav, data shared
// by several notes written once, under its lowest note's name; and a list,
// NAME_extract.pdl, from which `pdx build` makes the same bank again. Given
// the list the bank was built from (--list, or NAME.pdl beside the bank),
// each note's .wav plays at the rate its line gave it.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/option_checks.h"
#include "cli/batch/batch.h"
#include "cli/encoders/chip_output.h"
#include "codec/chip_rates.h"
#include "cli/batch/console.h"
#include "cli/encoders/encode_options.h"
#include "cli/batch/exit_status.h"
#include "cli/batch/interrupt.h"
#include "cli/batch/output_options.h"
#include "cli/pdx/pdx_command.h"
#include "cli/pdx/pdx_files.h"
#include "cli/pdx/pdx_line_options.h"
#include "cli/pdx/pdx_problems.h"
#include "pdx/bank_format.h"
#include "pdx/bank_reader.h"
#include "pdx/list_parser.h"
#include "pdx/list_writer.h"
#include "soundio/file_kind.h"
#include "soundio/output_file.h"
#include "soundio/sound_writer.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

constexpr const char* kExtractName = "pdx extract";

struct ExtractOptions {
  std::string bank;
  std::string folder;
  std::string list;  // the list the bank was built from: the notes' rates
  ListEncodingOption encoding;
  int32_t rate = kDefaultChipRate;
  std::string format = "both";
  bool force = false;
  int jobs = 1;
  bool quiet = false;
};

// "drums_036" for bank 0 note 36 of drums.pdx, "drums_1205" for bank 12
// note 5: the note always two digits, so that every name is read one way.
std::string note_stem(const std::string& bank_stem, int index) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "_%d%02d", pdx::bank_of(index), pdx::note_of(index));
  return bank_stem + suffix;
}

// The job that writes one piece of data: both outputs opened first, so that
// one that may not be written is refused before anything is.
BatchJob piece_job(const ExtractOptions& options, const std::vector<uint8_t>& bank, const pdx::BankNote& note,
                   const std::string& base, int32_t rate) {
  const bool pcm = options.format != "wav";
  const bool wav = options.format != "pcm";
  return {base, note.length, [&options, &bank, note, base, pcm, wav, rate] {
            const soundio::OutputRules rules{options.force, options.bank};
            std::optional<soundio::OutputFile> pcm_out;
            std::optional<soundio::OutputFile> wav_out;
            if (pcm) pcm_out.emplace(base + ".pcm", rules);
            if (wav) wav_out.emplace(base + ".wav", rules);
            const auto data = pdx::note_data(bank, note);
            if (pcm_out) pcm_out->write(data);
            if (wav_out) {
              const std::vector<int16_t> samples = chip_output(data);
              wav_out->write(
                  soundio::render_sound(samples, rate, soundio::SoundContainer::kWav, wav_out->destination()));
            }
            if (pcm_out) pcm_out->commit();
            if (wav_out) wav_out->commit();
            return JobOutcome{2.0 * note.length / rate, {}};
          }};
}

// The list a bank was built from: --list, else the bank's name with .pdl or
// .PDL when there is such a file; "" for none.
std::string source_list(const ExtractOptions& options) {
  if (!options.list.empty()) return options.list;
  for (const char* extension : {".pdl", ".PDL"}) {
    const std::string path = with_extension(options.bank, extension);
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return path;
  }
  return {};
}

// The rate of each note the list gives one (its line's rate=; -r for the
// others). The sample files need not be there: only the lines are read. A
// line with a problem is reported and its note keeps -r.
std::map<int, int32_t> note_rates(const ExtractOptions& options, const std::string& list) {
  const std::string text = read_pdx_list(list, options.encoding.encoding());
  const pdx::ParsedList parsed =
      pdx::parse_list(text, folder_of(list), [](const std::string&) { return true; });
  std::vector<pdx::ListProblem> problems = parsed.problems;
  std::map<int, int32_t> rates;
  for (const pdx::ListDefinition& definition : parsed.definitions) {
    EncoderOptions encoder;
    encoder.settings.rate = options.rate;
    if (const std::string problem = apply_line_options(definition.options, encoder); !problem.empty()) {
      problems.push_back({definition.line, problem});
      continue;
    }
    rates[definition.index] = encoder.settings.rate;
  }
  for (const pdx::ListProblem& problem : problems) {
    Console::get().error(std::string(kProgramName) + ": " + pdx::describe(list, problem) + " (its note plays at " +
                         std::to_string(options.rate) + " Hz)");
  }
  return rates;
}

// The list naming each readable note's .pcm file: written only when every
// piece was, so that it never names a file that is missing.
bool write_extract_list(const ExtractOptions& options, const pdx::BankReading& reading, const std::string& stem,
                        const std::string& path) {
  std::vector<pdx::ListEntry> entries;
  for (const pdx::BankNote& note : reading.notes) {
    if (!note.readable) continue;
    const int first = note.shares_with >= 0 ? note.shares_with : note.index;
    entries.push_back({note.index, note_stem(stem, first) + ".pcm"});
  }
  Console& console = Console::get();
  std::string error;
  const std::string text =
      pdx::write_list(entries, "The notes of " + file_name_of(options.bank) + ", written by voxkiln pdx extract", error);
  if (!error.empty()) {
    console.error(file_message(path, "not written: " + error));
    return false;
  }
  try {
    soundio::OutputFile out(path, {options.force, options.bank});
    out.write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    // Interrupted while writing: the temporary goes with `out`.
    if (interrupt_flag().load()) return false;
    out.commit();
  } catch (const soundio::FileError& failure) {
    console.error(file_message(failure));
    return false;
  }
  return true;
}

int run_extract(const ExtractOptions& options) {
  Console& console = Console::get();
  BankFile bank;
  try {
    bank = read_pdx_bank(options.bank, true);
  } catch (const soundio::FileError& error) {
    console.error(file_message(error));
    return kExitInputFailed;
  }
  OutputOptions folder_check;
  folder_check.folder = options.folder;
  folder_check.quiet = options.quiet;
  if (const int status = check_output_options(kExtractName, folder_check, {options.bank}); status != 0) return status;
  const std::string list = source_list(options);
  std::map<int, int32_t> rates;
  bool rates_read = !list.empty() && options.format != "pcm";
  if (rates_read) {
    try {
      rates = note_rates(options, list);
    } catch (const soundio::FileError& error) {
      // A list asked for with --list must be read; one found beside the
      // bank is only a help, and the notes play at -r without it.
      if (!options.list.empty()) {
        console.error(file_message(error.file(), error.what()));
        return kExitInputFailed;
      }
      console.error(file_message(error.file(), std::string(error.what()) + "; every note plays at " +
                                                   std::to_string(options.rate) + " Hz"));
      rates_read = false;
    }
  }
  const pdx::BankReading reading = pdx::read_bank(bank.bytes, bank.size);
  print_bank_problems(options.bank, reading);
  // Made once every check has passed.
  if (const int status = make_output_folder(folder_check); status != 0) return status;

  const std::string folder = options.folder.empty() ? folder_of(options.bank) : options.folder;
  const std::string stem = stem_of(options.bank);
  std::vector<BatchJob> jobs;
  for (const pdx::BankNote& note : reading.notes) {
    if (!note.readable || note.shares_with >= 0) continue;
    const auto rate = rates.find(note.index);
    jobs.push_back(piece_job(options, bank.bytes, note, in_folder(folder, note_stem(stem, note.index)),
                             rate != rates.end() ? rate->second : options.rate));
  }
  const size_t pieces = jobs.size();
  // An interrupt ends the program inside run_batch.
  const BatchResult result = run_batch(std::move(jobs), {options.jobs, options.quiet, "written"});

  bool listed = false;
  const std::string list_path = in_folder(folder, stem + "_extract.pdl");
  if (options.format != "wav" && result.failed == 0 && pieces > 0) {
    listed = write_extract_list(options, reading, stem, list_path);
  }
  if (!options.quiet && result.succeeded > 0) {
    console.out(options.bank + ": " + std::to_string(result.succeeded) + " of " + std::to_string(pieces) +
                " pieces of data written to " + (folder.empty() ? "." : folder) +
                (rates_read ? "; rates from " + list : "") + (listed ? "; list " + list_path : "") + "\n");
  }
  if (interrupt_flag().load()) return kExitSignalBase + interrupt_signal();
  const bool list_done = listed || options.format == "wav" || pieces == 0;
  const bool clean = reading.problems.empty() && result.failed == 0 && list_done;
  return clean ? kExitOk : kExitInputFailed;
}

}  // namespace

Command add_pdx_extract_command(CLI::App& pdx) {
  auto options = std::make_shared<ExtractOptions>();
  options->jobs = default_job_count();
  CLI::App* command = pdx.add_subcommand("extract", "Write the samples of a PDX bank out as .pcm and .wav files");
  command->add_option("bank", options->bank, "The PDX bank")->type_name("BANK.pdx")->required();
  command->add_option("-d,--folder", options->folder, "Write into this folder (made if it does not exist; default: the bank's)")
      ->type_name("DIR");
  command->add_option("--list", options->list,
                      "The list the bank was built from (default: the bank's name with .pdl, if there is one): "
                      "each .wav plays at the rate its note's line gives")
      ->type_name("LIST.pdl");
  add_list_encoding_option(*command, options->encoding);
  command->add_option("-r,--rate", options->rate,
                      "The rate in Hz the samples play at, for the .wav files of notes whose rate no list gives")
      ->type_name("HZ")
      ->capture_default_str()
      ->transform(rate_in_hz(kMinRate, kMaxRate));
  command->add_option("--format", options->format, "pcm (the data as it is), wav (decoded), or both")
      ->type_name("FORMAT")
      ->capture_default_str()
      ->check(one_of({"pcm", "wav", "both"}, "a format"));
  command->add_flag("-f,--force", options->force, "Replace files that exist already");
  command->add_option("-j,--jobs", options->jobs, "Files written in parallel (default: the number of cores)")
      ->type_name("N")
      ->check(whole_number(1, 1024));
  command->add_flag("-q,--quiet", options->quiet, "No progress line and no summary; problems are still shown");
  command->footer(
      "Each note's data goes to NAME_BNN.pcm and/or NAME_BNN.wav (NAME the bank's name, B\n"
      "the bank, NN the note: drums_036 is bank 0 note 36). Data that several notes share\n"
      "is written once, under the lowest of them. With .pcm files, NAME_extract.pdl lists\n"
      "every note: 'voxkiln pdx build NAME_extract.pdl' makes the same bank again. Notes a\n"
      "damaged table leaves unreadable are reported and skipped; the others are written.\n"
      "A note built with rate=HZ on its line is written at that rate when the list is\n"
      "found (--list, or NAME.pdl beside the bank); the others at -r.\n\n"
      "Examples:\n"
      "  voxkiln pdx extract drums.pdx -d drums        .pcm, .wav and a list in drums/\n"
      "  voxkiln pdx extract SONG.PDX --format wav -r 10417");
  return {command, [options] { return run_extract(*options); }};
}

}  // namespace voxkiln::cli
