// voxkiln pdx extract BANK.pdx [-d DIR]: each used note's data as
// NAME_BNN.pcm (bank B, note NN) and/or decoded to NAME_BNN.wav, data shared
// by several notes written once, under its lowest note's name; and a list,
// NAME_extract.pdl, from which `pdx build` makes the same bank again. Each
// note's .wav plays at the rate a list gives it (--list, or the record pdx
// build writes beside the bank, or NAME.pdl), else at -r.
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
#include "soundio/posix_file.h"
#include "pdx/bank_format.h"
#include "pdx/bank_reader.h"
#include "pdx/list_parser.h"
#include "pdx/list_writer.h"
#include "soundio/file_kind.h"
#include "soundio/output_file.h"
#include "soundio/sound_writer.h"
#include "soundio/soundio_error.h"
#include "soundio/utf8_path.h"

namespace voxkiln::cli {
namespace {

constexpr const char* kExtractName = "pdx extract";

struct ExtractOptions {
  std::string bank;
  std::string folder;
  std::string list;  // the list the bank was built from: the notes' rates
  ListEncodingOption encoding;
  int32_t rate = kDefaultChipRate;
  bool rate_given = false;  // -r was given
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

// The lists that may give the notes' rates: --list alone when given; else
// the bank's record (NAME_rates.pdl, which pdx build writes) and the list of
// the bank's name (NAME.pdl or NAME.PDL, as the page writes it beside its
// bank), those that exist.
std::vector<std::string> rate_lists(const ExtractOptions& options) {
  if (!options.list.empty()) return {options.list};
  std::vector<std::string> lists;
  const std::string stem = with_extension(options.bank, "");
  for (const std::string& path : {stem + "_rates.pdl", stem + ".pdl", stem + ".PDL"}) {
    std::error_code missing;
    if (std::filesystem::is_regular_file(soundio::utf8_path(path), missing)) lists.push_back(path);
  }
  // On a file system that ignores case, NAME.pdl and NAME.PDL are one file.
  std::error_code error;
  if (lists.size() >= 2 && std::filesystem::equivalent(soundio::utf8_path(lists[lists.size() - 2]), soundio::utf8_path(lists.back()), error)) {
    lists.pop_back();
  }
  return lists;
}

// A note's rate and the list it came from.
struct NoteRate {
  int32_t rate = 0;
  std::string list;
};

// The rate of each note whose line in `list` gives one (rate=), added to
// `rates` unless an earlier list gave it. The sample files need not be
// there: only the lines are read. A line with a problem is reported and
// gives no rate.
void add_note_rates(const ExtractOptions& options, const std::string& list, std::map<int, NoteRate>& rates) {
  const std::string text = read_pdx_list(list, options.encoding.encoding());
  const pdx::ParsedList parsed =
      pdx::parse_list(text, folder_of(list), [](const std::string&) { return true; });
  std::vector<pdx::ListProblem> problems = parsed.problems;
  for (const pdx::ListDefinition& definition : parsed.definitions) {
    EncoderOptions encoder;
    encoder.settings.rate = 0;
    if (const std::string problem = apply_line_options(definition.options, encoder); !problem.empty()) {
      problems.push_back({definition.line, problem});
      continue;
    }
    if (encoder.settings.rate != 0) rates.emplace(definition.index, NoteRate{encoder.settings.rate, list});
  }
  for (const pdx::ListProblem& problem : problems) {
    Console::get().error(std::string(kProgramName) + ": " + pdx::describe(list, problem) +
                         " (its note's rate is not taken from this list)");
  }
}

// Where the written notes' rates came from: "rates: 12 notes from
// drums_rates.pdl, 3 at -r 15625 Hz".
std::string rate_sources(const std::map<std::string, int64_t>& from_list, int64_t at_rate, int32_t rate,
                         bool rate_given) {
  std::string text;
  for (const auto& [list, count] : from_list) {
    text += (text.empty() ? "" : ", ") + plural(count, "note", "notes") + " from " + list;
  }
  if (at_rate > 0) {
    text += (text.empty() ? "" : ", ") + plural(at_rate, "note", "notes") + " at " +
            (rate_given ? "-r " : "the default ") + std::to_string(rate) + " Hz" +
            (from_list.empty() ? "" : " (no list gives theirs)");
  }
  return "rates: " + text;
}

// The list naming each readable note's .pcm file: written only when every
// piece was, so that it never names a file that is missing.
// Each note's line records its rate when a list gave it or -r was given.
bool write_extract_list(const ExtractOptions& options, const pdx::BankReading& reading,
                        const std::map<int, NoteRate>& rates, const std::string& stem, const std::string& path) {
  std::vector<pdx::ListEntry> entries;
  for (const pdx::BankNote& note : reading.notes) {
    if (!note.readable) continue;
    const int first = note.shares_with >= 0 ? note.shares_with : note.index;
    pdx::ListEntry entry{note.index, note_stem(stem, first) + ".pcm", {}};
    if (const auto rate = rates.find(note.index); rate != rates.end()) {
      entry.options.push_back(pdx::rate_option(rate->second.rate));
    } else if (options.rate_given) {
      entry.options.push_back(pdx::rate_option(options.rate));
    }
    entries.push_back(std::move(entry));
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
  // The files are named after the bank.
  if (options.bank == soundio::kStandardStream) {
    return usage_error(kExtractName, "a bank from standard input (-) has no name to give its notes' files "
                                     "(BANK_BNN.pcm); save it as a file and extract that");
  }
  BankFile bank;
  try {
    bank = read_pdx_bank(options.bank, true);
  } catch (const soundio::FileError& error) {
    console.error(file_message(error));
    return kExitInputFailed;
  }
  const pdx::BankReading reading = pdx::read_bank(bank.bytes, bank.size);
  if (!check_is_bank(options.bank, bank.bytes, bank.size, reading)) return kExitInputFailed;
  OutputOptions folder_check;
  folder_check.folder = options.folder;
  folder_check.quiet = options.quiet;
  if (const int status = check_output_options(kExtractName, folder_check, {options.bank}); status != 0) return status;
  // The rates are read for the .wav files and for the list's rate= words.
  std::map<int, NoteRate> rates;
  for (const std::string& list : rate_lists(options)) {
    try {
      add_note_rates(options, list, rates);
    } catch (const soundio::FileError& error) {
      // A list asked for with --list must be read; one found beside the
      // bank is only a help, and its notes play at -r without it.
      if (!options.list.empty()) {
        console.error(file_message(error.file(), error.what()));
        return kExitInputFailed;
      }
      console.error(file_message(error.file(), std::string(error.what()) + "; its notes' rates are not taken from it"));
    }
  }
  print_bank_problems(options.bank, reading);
  // Made once every check has passed.
  if (const int status = make_output_folder(folder_check); status != 0) return status;

  const std::string folder = options.folder.empty() ? folder_of(options.bank) : options.folder;
  const std::string stem = stem_of(options.bank);
  std::vector<BatchJob> jobs;
  std::map<std::string, int64_t> rated_from_list;
  int64_t rated_by_option = 0;
  for (const pdx::BankNote& note : reading.notes) {
    if (!note.readable || note.shares_with >= 0) continue;
    const auto rate = rates.find(note.index);
    if (rate != rates.end()) {
      ++rated_from_list[rate->second.list];
    } else {
      ++rated_by_option;
    }
    jobs.push_back(piece_job(options, bank.bytes, note, in_folder(folder, note_stem(stem, note.index)),
                             rate != rates.end() ? rate->second.rate : options.rate));
  }
  const size_t pieces = jobs.size();
  // An interrupt ends the program inside run_batch.
  const BatchResult result = run_batch(std::move(jobs), {options.jobs, options.quiet, "written"});

  bool listed = false;
  const std::string list_path = in_folder(folder, stem + "_extract.pdl");
  if (options.format != "wav" && result.failed == 0 && pieces > 0) {
    listed = write_extract_list(options, reading, rates, stem, list_path);
  }
  if (!options.quiet && result.succeeded > 0) {
    console.out(options.bank + ": " + std::to_string(result.succeeded) + " of " + std::to_string(pieces) +
                " pieces of data written to " + (folder.empty() ? "." : folder) +
                (options.format != "pcm" ? "; " + rate_sources(rated_from_list, rated_by_option, options.rate,
                                                                options.rate_given)
                                          : "") +
                (listed ? "; list " + list_path : "") + "\n");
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
  CLI::Option* rate = command->add_option("-r,--rate", options->rate,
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
      "Each .wav plays at its note's rate= from --list, or else from NAME_rates.pdl (which\n"
      "pdx build writes beside the bank) or NAME.pdl; notes no list gives a rate play at -r.\n"
      "The summary says how many notes took their rate from where; NAME_extract.pdl keeps\n"
      "each rate that a list or -r gave.\n\n"
      "Examples:\n"
      "  voxkiln pdx extract drums.pdx -d drums        .pcm, .wav and a list in drums/\n"
      "  voxkiln pdx extract SONG.PDX --format wav -r 10417");
  return {command, [options, rate] {
            options->rate_given = rate->count() > 0;
            return run_extract(*options);
          }};
}

}  // namespace voxkiln::cli
