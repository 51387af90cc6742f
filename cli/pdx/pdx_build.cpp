// voxkiln pdx build LIST.pdl [-o BANK.pdx]: a bank from the sample files a
// list names. ADPCM files are packed as they are; sound files are encoded,
// in parallel, with the command line's encoder options and each line's own.
// Any problem of the list or of a sample leaves no bank written.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/option_checks.h"
#include "cli/batch/batch.h"
#include "cli/batch/console.h"
#include "cli/encoders/encode_options.h"
#include "cli/encoders/encoder_modes.h"
#include "cli/batch/exit_status.h"
#include "cli/batch/input_weight.h"
#include "cli/batch/interrupt.h"
#include "cli/batch/output_options.h"
#include "cli/pdx/pdx_command.h"
#include "cli/pdx/pdx_drivers.h"
#include "cli/pdx/pdx_files.h"
#include "cli/pdx/pdx_line_options.h"
#include "cli/encoders/source.h"
#include "codec/chip_rates.h"
#include "pdx/bank_format.h"
#include "pdx/bank_writer.h"
#include "pdx/list_parser.h"
#include "pdx/list_writer.h"
#include "pdx/mdx_song.h"
#include "soundio/adpcm_file.h"
#include "soundio/byte_reader.h"
#include "soundio/file_identity.h"
#include "soundio/file_kind.h"
#include "soundio/output_file.h"
#include "soundio/posix_file.h"
#include "soundio/soundio_error.h"
#include "soundio/utf8_path.h"

namespace voxkiln::cli {
namespace {

struct BuildOptions {
  std::string list;
  std::string output;
  ListEncodingOption encoding;
  EncoderOptions encoder;
  bool force = false;
  int jobs = 1;
  bool quiet = false;
  std::vector<std::string> drivers;  // --driver: the drivers every note must suit
  bool fit = false;                  // --fit: a sound file too long for them encoded at a lower chip rate
  std::string rates_from;            // --rates-from: the song whose notes' rates the notes are encoded at
  uint64_t budget = 0;               // --budget: the most bytes the bank may take; 0 for no limit
};

// The chip rate a song plays each note at (--rates-from): the highest of
// the song's rates for that note, by note index.
using SongRates = std::map<int, int32_t>;

// One piece of the bank's data: a sample file, with the settings a sound
// file is encoded at. Notes whose lines name the same file (by identity, not
// spelling) at the same settings share one piece.
struct Piece {
  std::string path;
  bool adpcm = false;
  EncoderOptions encoder;  // sound files only
  int line = 0;            // the first line naming it
  std::vector<uint8_t> bytes;
  // With --fit: the most bytes the drivers play whole, and the rate a sound
  // file was encoded at to keep within them (0 when it needed none).
  uint64_t fit_bytes = 0;
  int32_t fitted_rate = 0;
};

bool is_regular_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(soundio::utf8_path(path), error);
}

std::string where(const std::string& list, int line) { return list + ":" + std::to_string(line); }

std::string file_key(const std::string& path) {
  if (const std::optional<soundio::FileId> id = soundio::file_id(path)) {
    return std::to_string(id->device) + ":" + std::to_string(id->inode);
  }
  return path;
}

// What the bank's record says of a note: the sample file and the line's
// options, and the rate the note plays at (0 when its line gives none: an
// ADPCM file without rate=).
struct NoteRecord {
  std::string path;
  std::vector<std::string> options;
  int32_t rate = 0;
};

struct Plan {
  std::vector<Piece> pieces;
  std::vector<pdx::NoteSource> notes;
  std::map<int, int> line_of_note;
  std::map<int, NoteRecord> record_of_note;
  std::vector<pdx::ListProblem> problems;
};

// An ADPCM file's line may give only its rate, which is recorded: the data
// is packed as it is.
std::string adpcm_line_options(const pdx::ListDefinition& definition, int32_t& rate) {
  for (const std::string& word : definition.options) {
    if (word.rfind("rate=", 0) != 0) {
      return "'" + word + "' applies to sound files; " + definition.written +
             " is ADPCM and is packed as it is (its line may give only rate=HZ, the rate it plays at)";
    }
  }
  EncoderOptions encoder;
  encoder.settings.rate = 0;
  std::string problem = apply_line_options(definition.options, encoder);
  rate = encoder.settings.rate;
  return problem;
}

// The notes and pieces of the parsed list, with the problems of each line's
// options and of a bank that would overwrite one of its own samples.
Plan plan_pieces(const pdx::ParsedList& list, const BuildOptions& options, const std::string& output,
                 const SongRates& song_rates) {
  Plan plan;
  plan.problems = list.problems;
  // The pieces made of each file (by file_key): a note shares the one whose
  // options compare equal to its own.
  std::map<std::string, std::vector<size_t>> pieces_of_file;
  for (const pdx::ListDefinition& definition : list.definitions) {
    Piece piece;
    piece.path = definition.path;
    piece.adpcm = soundio::input_kind(definition.path) == soundio::InputKind::kAdpcm;
    piece.encoder = options.encoder;
    piece.line = definition.line;
    NoteRecord record{definition.path, definition.options, 0};
    // The song's rate for the note, unless its line gives one.
    const auto song_rate = song_rates.find(definition.index);
    // (An ADPCM file's data is the same whatever its rate: its notes still share it.)
    if (song_rate != song_rates.end() && !piece.adpcm) piece.encoder.settings.rate = song_rate->second;
    std::string problem = piece.adpcm ? adpcm_line_options(definition, record.rate)
                                      : apply_line_options(definition.options, piece.encoder);
    if (piece.adpcm && record.rate == 0 && song_rate != song_rates.end()) record.rate = song_rate->second;
    if (!piece.adpcm) record.rate = piece.encoder.settings.rate;
    if (problem.empty() && record.rate != 0) {
      EncoderOptions played = piece.encoder;
      played.settings.rate = record.rate;
      problem = chip_rate_problem(played, where(options.list, definition.line));
    }
    if (problem.empty() && soundio::same_file(definition.path, output)) {
      problem = "the bank " + output + " would replace this sample file";
    }
    if (!problem.empty()) {
      plan.problems.push_back({definition.line, problem});
      continue;
    }
    std::vector<size_t>& same_file = pieces_of_file[file_key(piece.path)];
    const auto shared = std::find_if(same_file.begin(), same_file.end(),
                                     [&](size_t other) { return plan.pieces[other].encoder == piece.encoder; });
    size_t index = 0;
    if (shared != same_file.end()) {
      index = *shared;
    } else {
      index = plan.pieces.size();
      same_file.push_back(index);
      plan.pieces.push_back(std::move(piece));
    }
    plan.notes.push_back({definition.index, index});
    plan.line_of_note[definition.index] = definition.line;
    plan.record_of_note[definition.index] = std::move(record);
  }
  std::stable_sort(plan.problems.begin(), plan.problems.end(),
                   [](const pdx::ListProblem& a, const pdx::ListProblem& b) { return a.line < b.line; });
  return plan;
}

// The encoder of each piece (none for ADPCM pieces), one made per mode and
// settings and shared by the pieces that use them: each encodes on any
// number of threads at once.
std::vector<std::shared_ptr<const Encoder>> make_encoders(const std::vector<Piece>& pieces) {
  // The settings records compare for equality only; a bank holds a few
  // hundred notes at most, so a search through those made is cheap.
  struct Made {
    const Piece* piece;
    std::shared_ptr<const Encoder> encoder;
  };
  std::vector<Made> made;
  std::vector<std::shared_ptr<const Encoder>> encoders;
  for (const Piece& piece : pieces) {
    if (piece.adpcm) {
      encoders.push_back(nullptr);
      continue;
    }
    const auto same = std::find_if(made.begin(), made.end(), [&piece](const Made& m) {
      return m.piece->encoder.mode == piece.encoder.mode && m.piece->encoder.settings == piece.encoder.settings;
    });
    if (same == made.end()) {
      made.push_back({&piece, find_encoder_mode(piece.encoder.mode)->make(piece.encoder.settings)});
      encoders.push_back(made.back().encoder);
    } else {
      encoders.push_back(same->encoder);
    }
  }
  return encoders;
}

EncodeOutcome encode_piece(Piece& piece, const Encoder& encoder) {
  const std::unique_ptr<SampleStream> source =
      open_source(piece.path, {piece.encoder.channel, piece.encoder.input_rate, piece.encoder.keep_truncated, {}, 1},
                  piece.encoder.settings.level.normalize);
  piece.bytes.clear();
  return encoder.encode(*source, [&piece](std::span<const uint8_t> bytes) {
    piece.bytes.insert(piece.bytes.end(), bytes.begin(), bytes.end());
  });
}

// --fit: a sound file longer than the drivers play encoded again at the
// highest chip rate below its own at which it keeps within them. The length
// scales with the rate, so the first rate tried is the one the scaled length
// fits; a rate whose bytes still do not fit gives way to the next.
// Returns the last encoding's outcome.
EncodeOutcome fit_piece(Piece& piece) {
  const int32_t asked = piece.encoder.settings.rate;
  const uint64_t first_bytes = piece.bytes.size();
  EncodeOutcome encoded;
  for (const int32_t rate : kChipRates) {
    if (piece.bytes.size() <= piece.fit_bytes) break;
    if (rate >= asked) continue;
    const double scaled = static_cast<double>(first_bytes) * rate / asked;
    if (scaled > static_cast<double>(piece.fit_bytes) && rate != kChipRates.back()) continue;
    EncodeSettings settings = piece.encoder.settings;
    settings.rate = rate;
    encoded = encode_piece(piece, *find_encoder_mode(piece.encoder.mode)->make(settings));
    piece.fitted_rate = rate;
  }
  return encoded;
}

// The job that reads or encodes a piece. A failure names the list's line and
// the sample.
BatchJob piece_job(Piece& piece, const std::string& list, const std::shared_ptr<const Encoder>& encoder) {
  return {piece.path, input_weight(piece.path), [&piece, &list, encoder] {
            try {
              double seconds = 0.0;
              std::vector<std::string> warnings;
              if (piece.adpcm) {
                piece.bytes = soundio::read_adpcm(piece.path);
                seconds = 2.0 * static_cast<double>(piece.bytes.size()) / kDefaultChipRate;
              } else {
                EncodeOutcome encoded = encode_piece(piece, *encoder);
                if (piece.fit_bytes > 0 && piece.bytes.size() > piece.fit_bytes) encoded = fit_piece(piece);
                seconds = encoded.seconds;
                for (const std::string& warning : encoded.warnings) {
                  warnings.push_back(file_message(where(list, piece.line), piece.path + ": " + warning));
                }
              }
              if (piece.bytes.empty()) {
                throw soundio::FileError(piece.path, "holds no ADPCM data; a note needs at least one byte");
              }
              JobOutcome outcome(seconds, {});
              outcome.warnings = std::move(warnings);
              return outcome;
            } catch (const soundio::FileError& error) {
              throw soundio::FileError(where(list, piece.line), error.file() + ": " + error.what());
            }
          }};
}

// The record beside a bank: a list that names every note's sample file from
// the bank's folder with its line's options and the rate it plays at, so
// that pdx extract knows each note's rate and pdx build makes the bank again.
std::string record_path(const std::string& bank) { return with_extension(bank, "") + "_rates.pdl"; }

// path as a list in folder names it: relative when both are on one root.
std::string from_folder(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path file = fs::absolute(soundio::utf8_path(path), error).lexically_normal();
  const fs::path base = fs::absolute(soundio::utf8_path(folder.empty() ? "." : folder), error).lexically_normal();
  const fs::path relative = file.lexically_relative(base);
  return soundio::utf8_name((relative.empty() ? file : relative).generic_u8string());
}

// The record's text. Notes whose rate is not known (ADPCM files whose line
// gives no rate=) are recorded without one, and their lines added to
// `unrated`: the record claims no rate that nothing gave.
std::string record_text(const Plan& plan, const std::string& bank, const std::string& list,
                        std::vector<int>& unrated, std::string& error) {
  std::vector<pdx::ListEntry> entries;
  for (const auto& [index, record] : plan.record_of_note) {
    pdx::ListEntry entry{index, from_folder(record.path, folder_of(bank)), {}};
    for (const std::string& word : record.options) {
      if (word.rfind("rate=", 0) != 0) entry.options.push_back(word);
    }
    if (record.rate == 0) {
      unrated.push_back(plan.line_of_note.at(index));
    } else {
      entry.options.push_back(pdx::rate_option(record.rate));
    }
    entries.push_back(std::move(entry));
  }
  return pdx::write_list(std::move(entries),
                         "The notes of " + file_name_of(bank) + " and the rate each plays at, written by voxkiln pdx "
                         "build from " + file_name_of(list),
                         error);
}

std::string lines_text(const std::vector<int>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size() && i < 8; ++i) text += (i == 0 ? "" : ", ") + std::to_string(lines[i]);
  return text + (lines.size() > 8 ? ", ..." : "");
}

// The least each piece takes in the bank, from the file system alone: an
// ADPCM file's size, at least a byte for a sound file or a stream.
std::vector<uint64_t> least_sizes(const std::vector<Piece>& pieces) {
  std::vector<uint64_t> sizes;
  for (const Piece& piece : pieces) {
    std::error_code error;
    const uint64_t bytes = piece.adpcm && is_regular_file(piece.path) ? std::filesystem::file_size(soundio::utf8_path(piece.path), error) : 0;
    sizes.push_back(std::max<uint64_t>(1, error ? 0 : bytes));
  }
  return sizes;
}

// "LIST:LINE: why; no bank written" for a bank the notes cannot make.
int refuse_bank(const std::string& list_name, const Plan& plan, const std::string& error, int error_index) {
  const auto line = plan.line_of_note.find(error_index);
  const std::string at = line == plan.line_of_note.end() ? list_name : where(list_name, line->second);
  Console::get().error(file_message(at, error + "; no bank written"));
  return kExitInputFailed;
}

// The notes against the drivers once their data is known: the plan of
// --fit; a note that does not suit every driver of --driver refused; a note
// another driver that reads it would cut warned of, or refused under
// --strict. Returns whether the bank may be written.
bool check_drivers(const BuildOptions& options, Plan& plan, const std::vector<const pdx::Driver*>& drivers) {
  Console& console = Console::get();
  const std::string& list = options.list;
  for (const Piece& piece : plan.pieces) {
    if (piece.fitted_rate == 0) continue;
    console.error(file_message(where(list, piece.line),
                               "fit: " + piece.path + " encoded at " + std::to_string(piece.fitted_rate) +
                                   " Hz instead of " + std::to_string(piece.encoder.settings.rate) + " Hz: " +
                                   pdx::with_commas(piece.bytes.size()) + " bytes, within the " +
                                   pdx::with_commas(piece.fit_bytes) + " the drivers play whole"));
  }
  size_t refused = 0;
  for (const pdx::NoteSource& note : plan.notes) {
    const Piece& piece = plan.pieces[note.data];
    if (piece.fitted_rate != 0) plan.record_of_note[note.index].rate = piece.fitted_rate;
    const std::string at = where(list, plan.line_of_note.at(note.index));
    const uint64_t length = piece.bytes.size();
    if (std::string refusal = driver_refusal(note.index, length, drivers); !refusal.empty()) {
      console.error(file_message(at, refusal + (options.fit || piece.adpcm ? "" : " (--fit encodes it at a lower rate)")));
      ++refused;
    } else if (std::string cut = note_warning(note.index, length); !cut.empty()) {
      console.error(file_message(at, (options.encoder.strict ? "" : "warning: ") + cut));
      if (options.encoder.strict) ++refused;
    }
  }
  if (refused > 0) {
    console.error(file_message(list, plural(static_cast<int64_t>(refused), "note", "notes") +
                                         (options.encoder.strict ? " cut by a driver (--strict)" : " the drivers cut") +
                                         "; no bank written"));
  }
  return refused == 0;
}

// Which drivers play the notes whole: all of them for most banks, so only
// the notes some driver does not play whole are named.
std::string drivers_summary(const Plan& plan, const std::vector<std::vector<uint8_t>>& data) {
  std::map<int, uint64_t> length_of_note;
  for (const pdx::NoteSource& note : plan.notes) length_of_note[note.index] = data[note.data].size();
  const std::string every = whole_in(0, 1);
  std::string named;
  size_t whole = 0;
  for (const auto& [index, length] : length_of_note) {
    const std::string in = whole_in(index, length);
    if (in == every) {
      ++whole;
    } else {
      named += "  bank " + std::to_string(pdx::bank_of(index)) + " note " + std::to_string(pdx::note_of(index)) +
               " (" + pdx::with_commas(length) + " bytes): whole in " + in + "\n";
    }
  }
  return "whole in every driver (" + every + "): " + std::to_string(whole) + " of " +
         plural(static_cast<int64_t>(length_of_note.size()), "note", "notes") + "\n" + named;
}

// The bank's bytes from its pieces as they are now.
uint64_t bank_bytes(const Plan& plan) {
  uint64_t total = pdx::kBankTableBytes * static_cast<uint64_t>(pdx::banks_for(plan.line_of_note.rbegin()->first));
  for (const Piece& piece : plan.pieces) total += piece.bytes.size();
  return total;
}

// --budget: sound files encoded again at lower chip rates until the bank
// keeps within the budget. Each round takes the largest piece that can go
// lower down one chip rate at a time, its length scaled with the rate,
// until the scaled bank fits; the plan is printed, the pieces it changes
// encoded again, and the round repeated on the lengths they came to. A bank
// that cannot fit even with every sound file at the lowest rate is refused.
int keep_to_budget(const BuildOptions& options, Plan& plan) {
  Console& console = Console::get();
  const std::string& list = options.list;
  for (int round = 0; bank_bytes(plan) > options.budget; ++round) {
    std::vector<double> scaled(plan.pieces.size());
    std::vector<int32_t> rates(plan.pieces.size());
    double total = static_cast<double>(bank_bytes(plan));
    for (size_t i = 0; i < plan.pieces.size(); ++i) {
      scaled[i] = static_cast<double>(plan.pieces[i].bytes.size());
      rates[i] = plan.pieces[i].encoder.settings.rate;
    }
    while (total > static_cast<double>(options.budget)) {
      size_t largest = plan.pieces.size();
      for (size_t i = 0; i < plan.pieces.size(); ++i) {
        if (plan.pieces[i].adpcm || rates[i] <= kChipRates.back()) continue;
        if (largest == plan.pieces.size() || scaled[i] > scaled[largest]) largest = i;
      }
      if (largest == plan.pieces.size()) break;
      int32_t lower = kChipRates.back();
      for (const int32_t rate : kChipRates) {
        if (rate < rates[largest]) {
          lower = rate;
          break;
        }
      }
      const double smaller = scaled[largest] * lower / rates[largest];
      total -= scaled[largest] - smaller;
      scaled[largest] = smaller;
      rates[largest] = lower;
    }
    std::vector<size_t> changed;
    for (size_t i = 0; i < plan.pieces.size(); ++i) {
      if (rates[i] != plan.pieces[i].encoder.settings.rate) changed.push_back(i);
    }
    if (changed.empty() || round >= 8) {
      console.error(file_message(list, "the bank takes " + pdx::with_commas(bank_bytes(plan)) +
                                           " bytes with every sound file at the lowest rate it may have; the budget is " +
                                           pdx::with_commas(options.budget) + "; no bank written"));
      return kExitInputFailed;
    }
    for (const size_t i : changed) {
      Piece& piece = plan.pieces[i];
      console.error(file_message(where(list, piece.line), "budget: " + piece.path + " at " + std::to_string(rates[i]) +
                                                              " Hz instead of " +
                                                              std::to_string(piece.encoder.settings.rate) + " Hz"));
      piece.encoder.settings.rate = rates[i];
    }
    std::vector<BatchJob> jobs;
    const auto encoders = make_encoders(plan.pieces);
    for (const size_t i : changed) jobs.push_back(piece_job(plan.pieces[i], list, encoders[i]));
    const BatchResult result = run_batch(std::move(jobs), {options.jobs, options.quiet, "ready"});
    if (result.exit_status() != kExitOk) {
      console.error(file_message(list, "no bank written"));
      return result.exit_status();
    }
  }
  for (const pdx::NoteSource& note : plan.notes) {
    const Piece& piece = plan.pieces[note.data];
    if (!piece.adpcm) plan.record_of_note[note.index].rate = piece.encoder.settings.rate;
  }
  if (!options.quiet) {
    console.error(file_message(list, "budget: the bank takes " + pdx::with_commas(bank_bytes(plan)) + " of " +
                                         pdx::with_commas(options.budget) + " bytes"));
  }
  return kExitOk;
}

// --rates-from: the chip rate the song plays each note at. A note played at
// several rates takes the highest, and one played only as linear PCM (F5,
// F6) none; both are named, as are notes the song plays that the list does
// not define. Returns false, after a message, for a song that cannot be read.
bool read_song_rates(const std::string& path, const pdx::ParsedList& list, SongRates& rates) {
  Console& console = Console::get();
  pdx::MdxSong song;
  try {
    song = pdx::read_mdx(soundio::read_bytes(path, kMaxMdxSongBytes, "an MDX song"));
  } catch (const soundio::FileError& error) {
    console.error(file_message(error));
    return false;
  }
  if (!song.error.empty()) {
    console.error(file_message(path, song.error));
    return false;
  }
  std::vector<bool> defined(pdx::kMaxNotes, false);
  for (const pdx::ListDefinition& definition : list.definitions) defined[static_cast<size_t>(definition.index)] = true;
  std::string undefined;
  for (const pdx::PlayedNote& played : song.played) {
    const std::string note = "bank " + std::to_string(pdx::bank_of(played.index)) + " note " +
                             std::to_string(pdx::note_of(played.index));
    if (!defined[static_cast<size_t>(played.index)]) undefined += (undefined.empty() ? "" : ", ") + note;
    int highest = -1;
    int count = 0;
    for (int f = 0; f < pdx::kMdxRateCount; ++f) {
      if ((played.rates & 1 << f) == 0) continue;
      if (pdx::kMdxRates[f] > 0) {
        highest = f;
        ++count;
      } else {
        console.error(file_message(path, "warning: " + note + " is played as " + pdx::mdx_rate_name(f) +
                                             ", which the bank's ADPCM does not give"));
      }
    }
    if (highest < 0) continue;
    rates[played.index] = pdx::kMdxRates[highest];
    if (count > 1) {
      std::string all;
      for (int f = 0; f < 5; ++f) {
        if (played.rates & 1 << f) all += (all.empty() ? "" : ", ") + pdx::mdx_rate_name(f);
      }
      console.error(file_message(path, "warning: " + note + " is played at " + all + "; it is encoded at the highest, " +
                                           std::to_string(pdx::kMdxRates[highest]) + " Hz"));
    }
  }
  if (!undefined.empty()) {
    console.error(file_message(path, "warning: the song plays notes the list does not define: " + undefined));
  }
  return true;
}

int run_build(BuildOptions& options) {
  Console& console = Console::get();
  if (const std::string problem = finish_encoder_options(options.encoder); !problem.empty()) {
    return usage_error("pdx build", problem);
  }
  if (const std::string problem = chip_rate_problem(options.encoder, "pdx build"); !problem.empty()) {
    return usage_error("pdx build", "--rate: " + problem);
  }
  std::string driver_problem;
  const std::vector<const pdx::Driver*> drivers = parse_drivers(options.drivers, driver_problem);
  if (!driver_problem.empty()) return usage_error("pdx build", driver_problem);
  if (options.fit && drivers.empty()) return usage_error("pdx build", "--fit needs --driver: the drivers to fit");
  const std::string& list_name = options.list;
  if (list_name == soundio::kStandardStream && options.output.empty()) {
    return usage_error("pdx build", "a list from standard input (-) has no name to give the bank; name it with "
                                    "-o BANK.pdx, or -o - for standard output");
  }
  const std::string output = options.output.empty() ? with_extension(list_name, ".pdx") : options.output;
  pdx::ParsedList list;
  try {
    const std::string text = read_pdx_list(list_name, options.encoding.encoding());
    list = pdx::parse_list(text, folder_of(list_name), is_regular_file, folder_names_reader());
    // Refused before any work: the bank may not replace the list, nor an
    // existing file without -f.
    soundio::check_destination(output, {options.force, list_name});
    soundio::check_destination(record_path(output), {options.force, list_name});
  } catch (const soundio::FileError& error) {
    console.error(file_message(error));
    return kExitInputFailed;
  }
  for (const pdx::ListProblem& note : list.notes) {
    console.error(std::string(kProgramName) + ": " + pdx::describe(list_name, note));
  }
  SongRates song_rates;
  if (!options.rates_from.empty()) {
    if (!read_song_rates(options.rates_from, list, song_rates)) return kExitInputFailed;
  }
  Plan plan = plan_pieces(list, options, output, song_rates);
  for (const pdx::ListProblem& problem : plan.problems) {
    console.error(std::string(kProgramName) + ": " + pdx::describe(list_name, problem));
  }
  if (!plan.problems.empty()) {
    console.error(file_message(list_name, plural(plan.problems.size(), "problem", "problems") + "; no bank written"));
    return kExitInputFailed;
  }
  if (plan.notes.empty()) {
    console.error(file_message(list_name, "defines no sample; no bank written"));
    return kExitInputFailed;
  }

  // A note in a bank a driver does not read is refused before any work.
  if (!drivers.empty()) {
    size_t unread = 0;
    for (const pdx::NoteSource& note : plan.notes) {
      if (const std::string refusal = driver_refusal(note.index, 1, drivers); !refusal.empty()) {
        console.error(file_message(where(list_name, plan.line_of_note.at(note.index)), refusal));
        ++unread;
      }
    }
    if (unread > 0) {
      console.error(file_message(list_name, plural(static_cast<int64_t>(unread), "note", "notes") +
                                                " the drivers do not read; no bank written"));
      return kExitInputFailed;
    }
    if (options.fit) {
      for (Piece& piece : plan.pieces) piece.fit_bytes = piece.adpcm ? 0 : longest_for(drivers);
    }
  }
  // A bank that cannot fit is refused before any of its data is read.
  if (const pdx::BankPlan least = pdx::plan_bank(plan.notes, least_sizes(plan.pieces)); !least.error.empty()) {
    return refuse_bank(list_name, plan, least.error, least.error_index);
  }
  const auto encoders = make_encoders(plan.pieces);
  std::vector<BatchJob> jobs;
  for (size_t i = 0; i < plan.pieces.size(); ++i) jobs.push_back(piece_job(plan.pieces[i], list_name, encoders[i]));
  // An interrupt ends the program inside run_batch.
  const BatchResult result = run_batch(std::move(jobs), {options.jobs, options.quiet, "ready"});
  if (result.exit_status() != kExitOk) {
    console.error(file_message(list_name, "no bank written"));
    return result.exit_status();
  }

  if (options.budget > 0) {
    if (const int status = keep_to_budget(options, plan); status != kExitOk) return status;
  }
  if (!check_drivers(options, plan, drivers)) return kExitInputFailed;
  std::vector<std::vector<uint8_t>> data;
  for (Piece& piece : plan.pieces) data.push_back(std::move(piece.bytes));
  const pdx::BankBytes bank = pdx::write_bank(plan.notes, data);
  if (!bank.error.empty()) return refuse_bank(list_name, plan, bank.error, bank.error_index);
  if (const std::string memory = memory_warning(bank.bytes.size()); !memory.empty()) {
    console.error(file_message(output, (options.encoder.strict ? "" : "warning: ") + memory +
                                           (options.encoder.strict ? " (--strict); no bank written" : "")));
    if (options.encoder.strict) return kExitInputFailed;
  }
  const std::string record = record_path(output);
  std::vector<int> unrated;
  std::string record_error;
  const std::string record_list = record_text(plan, output, list_name, unrated, record_error);
  if (!record_error.empty()) {
    console.error(file_message(record, record_error + "; no bank written"));
    return kExitInputFailed;
  }
  try {
    soundio::OutputFile out(output, {options.force, list_name});
    soundio::OutputFile record_out(record, {options.force, list_name});
    out.write(bank.bytes);
    record_out.write({reinterpret_cast<const uint8_t*>(record_list.data()), record_list.size()});
    // Interrupted while writing: the temporaries go with `out` and `record_out`.
    if (interrupt_flag().load()) {
      console.error(file_message(output, "interrupted; no bank written"));
      return kExitSignalBase + interrupt_signal();
    }
    out.commit();
    record_out.commit();
  } catch (const soundio::FileError& error) {
    console.error(file_message(error));
    return kExitInputFailed;
  }
  if (!options.quiet) {
    const int banks = pdx::banks_for(plan.line_of_note.rbegin()->first);
    console.out(output + ": " + plural(static_cast<size_t>(banks), "bank", "banks") + ", " +
                plural(plan.notes.size(), "note", "notes") + " (" +
                plural(plan.pieces.size(), "piece", "pieces") + " of data), " +
                std::to_string(bank.bytes.size()) + " bytes; rates in " + record + "\n" +
                drivers_summary(plan, data));
  }
  if (!unrated.empty()) {
    std::sort(unrated.begin(), unrated.end());
    console.error(file_message(list_name, plural(static_cast<int64_t>(unrated.size()), "ADPCM note gives",
                                                 "ADPCM notes give") +
                                              " no rate= (line" + (unrated.size() > 1 ? "s " : " ") +
                                              lines_text(unrated) + "): " +
                                              (unrated.size() > 1 ? "their rates are" : "its rate is") +
                                              " not recorded (give it as rate=HZ after the file)"));
  }
  return kExitOk;
}

}  // namespace

Command add_pdx_build_command(CLI::App& pdx) {
  auto options = std::make_shared<BuildOptions>();
  options->jobs = default_job_count();
  CLI::App* command = pdx.add_subcommand("build", "Build a PDX bank from a list of sample files (.pdl)");
  command->add_option("list", options->list, "The list: which sample file each note plays")
      ->type_name("LIST.pdl")
      ->required();
  command->add_option("-o,--output", options->output, "The bank to write (default: the list's name with .pdx)")
      ->type_name("BANK.pdx");
  add_list_encoding_option(*command, options->encoding);
  add_encoder_options(*command, options->encoder, "--model-fit");
  command->add_flag("-f,--force", options->force, "Replace the bank if it exists already; with -o -, write it to a terminal too");
  command->add_option("-j,--jobs", options->jobs, "Samples encoded in parallel (default: the number of cores)")
      ->type_name("N")
      ->check(whole_number(1, 1024));
  command->add_option("--driver", options->drivers,
                      "The drivers every note must play whole: " + pdx::driver_names() +
                          " (a note one of them cuts is refused)")
      ->type_name("NAME[,NAME]")
      ->delimiter(',');
  command->add_flag("--fit", options->fit,
                    "With --driver: a sound file too long for the drivers is encoded at the highest chip rate "
                    "at which it fits (each such note named)");
  command->add_option("--rates-from", options->rates_from,
                      "Encode each note at the rate this MDX song plays it (the highest when several; a line's "
                      "rate= still wins)")
      ->type_name("SONG.mdx");
  command->add_option("--budget", options->budget,
                      "The most bytes the bank may take: sound files are encoded at the highest chip rates that "
                      "keep it within them (the plan printed before the bank is written)")
      ->type_name("BYTES")
      ->check(CLI::Range(uint64_t{1}, pdx::kMaxBankBytes));
  command->add_flag("-q,--quiet", options->quiet, "No progress line and no summary; problems are still shown");
  command->footer(std::string(
      "The list has one definition per line, N=FILE or N FILE: note N plays FILE. A '*' or\n"
      "'#' after whitespace starts a comment. '#ex-pdx 1' (or '#b') switches to bank mode,\n"
      "where '@B' selects bank B (0-85) and notes are 0-95 within it; '#ex-pdx 0' (or '#d')\n"
      "is direct mode (the default), notes 0-8255 straight through the banks. A FILE without\n"
      "extension is looked for as FILE.pcm, FILE.PCM, then FILE; relative names are taken\n"
      "from the list's folder ('\\' separates folders as '/' does); quote names with spaces\n"
      "(\"my kick.wav\"). A list in Shift-JIS is read as such (see --encoding). As on the\n"
      "X68000, a name not found as written is found whatever its case when one file matches\n"
      "it, a Shift-JIS name on disk is found by its text, and a drive (A:\\) is dropped.\n\n"
      ".pcm, .adp and .adpcm files are packed byte for byte (--input-rate does not apply to them);\n"
      "their line may give rate=HZ, the rate they play at. Any other sound file is encoded\n"
      "with the options above, which a line may change for its sample after the file:\n  ") +
      kPdxLineOptionsHelp + "\n"
      "The same file at the same settings is stored once, shared by its notes. Beside the\n"
      "bank, NAME_rates.pdl records every note's file, options and rate: pdx extract plays\n"
      "each note at its rate, and pdx build of it makes the same bank.\n\n"
      "The summary names the notes some driver does not play whole (mxdrv: the standard\n"
      "driver alone; pcm8: with its 8-channel extension; mdxplay: the MDX players; basic:\n"
      "simple readers), and a note a driver that reads it would cut gets a warning naming\n"
      "the limit, as does a bank larger than an X68000's memory; --strict makes these\n"
      "warnings errors. --driver refuses a note a named driver cuts or does not read.\n\n"
      "Examples:\n"
      "  voxkiln pdx build drums.pdl                   drums.pdx beside the list\n"
      "  voxkiln pdx build song.pdl -o SONG.PDX -r 10417 --normalize\n"
      "  voxkiln pdx build song.pdl -o SONG.PDX -f --driver mxdrv --fit   (without pcm8)\n"
      "  36=kick.wav gain=-3   (a line: note 36 plays kick.wav 3 dB quieter)");
  return {command, [options] { return run_build(*options); }};
}

}  // namespace voxkiln::cli
