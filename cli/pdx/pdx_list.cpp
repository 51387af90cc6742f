// voxkiln pdx list BANK.pdx...: the used notes of each bank, where their
// data lies, how long they play at each chip rate and which share data; and
// every problem of the table, with what can be read safely still listed.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "codec/chip_rates.h"
#include "cli/batch/console.h"
#include "cli/batch/exit_status.h"
#include "cli/batch/output_paths.h"
#include "cli/encoders/adpcm_stats.h"
#include "cli/pdx/pdx_command.h"
#include "cli/pdx/pdx_drivers.h"
#include "cli/pdx/pdx_files.h"
#include "cli/pdx/pdx_problems.h"
#include "pdx/bank_format.h"
#include "pdx/bank_reader.h"
#include "report/json_writer.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

// The widths must match note_line: 31 characters up to the length, 10 for each rate and 26 for the
// drivers, or the columns drift apart.
std::string header_line() {
  std::string line = "bank note     offset     length";
  for (const int32_t rate : kChipRates) {
    char column[32];
    std::snprintf(column, sizeof column, "  %5d Hz", rate);
    line += column;
  }
  char column[32];
  std::snprintf(column, sizeof column, "  %-24s", "whole in");
  return line + column + "  data\n";
}

// One row of the listing. A length of 5000 bytes is 10000 samples, which at 10000 Hz would show as
// 1.000 s; the sum is done in double, so that doubling a large length cannot wrap.
std::string note_line(const pdx::BankNote& note) {
  char text[96];
  std::snprintf(text, sizeof text, "%4d %4d %10u %10u", pdx::bank_of(note.index), pdx::note_of(note.index),
                note.offset, note.length);
  std::string line = text;
  // Two 4-bit samples per byte.
  const double samples = 2.0 * note.length;
  for (const int32_t rate : kChipRates) {
    std::snprintf(text, sizeof text, "  %6.3f s", samples / rate);
    line += text;
  }
  std::snprintf(text, sizeof text, "  %-24s", whole_in(note.index, note.length).c_str());
  line += text;
  // A note past the end of the file is reported as that even if it also shares data; the remark on
  // sharing is for readable notes.
  if (!note.readable) {
    line += "  past the end of the file";
  } else if (note.shares_with >= 0) {
    line += "  as bank " + std::to_string(pdx::bank_of(note.shares_with)) + " note " +
            std::to_string(pdx::note_of(note.shares_with));
  }
  // The driver column is padded to 24 characters, which leaves blanks at the end of a row without
  // a remark.
  line.erase(line.find_last_not_of(' ') + 1);
  return line + "\n";
}

// A warning for each note a driver that reads it cuts, and for a bank no
// X68000 holds.
std::vector<std::string> bank_warnings(uint64_t file_bytes, const pdx::BankReading& reading) {
  // The warning about the whole bank comes first, then those of the notes in the order of the
  // reading. Both the text and the JSON listing take their warnings from here, so they agree.
  std::vector<std::string> warnings;
  if (std::string memory = memory_warning(file_bytes); !memory.empty()) warnings.push_back(std::move(memory));
  for (const pdx::BankNote& note : reading.notes) {
    if (std::string cut = note_warning(note.index, note.length); !cut.empty()) warnings.push_back(std::move(cut));
  }
  return warnings;
}

// Warnings go to standard error like the problems, which keeps standard output parseable with
// --json.
void print_warnings(const std::string& path, uint64_t file_bytes, const pdx::BankReading& reading) {
  for (const std::string& warning : bank_warnings(file_bytes, reading)) {
    Console::get().error(file_message(path, "warning: " + warning));
  }
}

// The listing's facts at full precision, in the report's JSON form: the
// bank's figures, every used note, and every problem.
void write_bank(report::JsonWriter& json, const std::string& path, uint64_t file_bytes,
                const pdx::BankReading& reading, int64_t pieces, uint64_t data_bytes) {
  // Writes one object into the array that the command opened. pieces and data_bytes come from
  // list_bank, so both forms of the listing show the same totals.
  json.begin_object();
  json.key("name");
  json.string_value(path);
  json.key("bytes");
  json.integer(static_cast<int64_t>(file_bytes));
  json.key("banks");
  json.integer(reading.banks);
  json.key("pieces");
  json.integer(pieces);
  json.key("table_bytes");
  // The cast comes before the product, so it is computed in 64 bits.
  json.integer(static_cast<int64_t>(pdx::kEntryBytes) * reading.entries);
  json.key("data_bytes");
  json.integer(static_cast<int64_t>(data_bytes));
  json.key("notes");
  json.begin_array();
  for (const pdx::BankNote& note : reading.notes) {
    json.begin_object();
    json.key("bank");
    json.integer(pdx::bank_of(note.index));
    json.key("note");
    json.integer(pdx::note_of(note.index));
    json.key("offset");
    json.integer(note.offset);
    json.key("length");
    json.integer(note.length);
    // The chip lengths are counted in samples, two to a byte. Widening first matters: 2147483648
    // bytes doubled would wrap to 0 in 32 bits.
    write_chip_lengths(json, 2 * static_cast<int64_t>(note.length));
    write_driver_fits(json, note.index, note.length);
    json.key("readable");
    json.boolean(note.readable);
    json.key("shares_with");
    // shares_with is a note index, and 0 is a valid one; a negative value means the note shares
    // with none, written as null so that the key is present for every note.
    if (note.shares_with >= 0) {
      json.begin_object();
      json.key("bank");
      json.integer(pdx::bank_of(note.shares_with));
      json.key("note");
      json.integer(pdx::note_of(note.shares_with));
      json.end_object();
    } else {
      json.null();
    }
    json.end_object();
  }
  json.end_array();
  json.key("problems");
  json.begin_array();
  // All problems are written here, while standard error stops at kShownBankProblems.
  for (const pdx::BankProblem& problem : reading.problems) json.string_value(problem.text);
  json.end_array();
  json.key("warnings");
  json.begin_array();
  for (const std::string& warning : bank_warnings(file_bytes, reading)) json.string_value(warning);
  json.end_array();
  json.end_object();
}

// The listing of one bank on standard output (or, given `json`, in it), its
// problems on standard error. Returns whether the bank had none.
bool list_bank(const std::string& path, report::JsonWriter* json) {
  // Reads the table, checks that the file is a bank at all, totals its data and then writes one of
  // the two forms. Warnings do not count against the result; problems of the table do.
  Console& console = Console::get();
  BankFile bank;
  try {
    // The table alone is enough for a listing, so the data is not held; bank.size still gives the
    // file's full length.
    bank = read_pdx_bank(path, false);
  } catch (const soundio::FileError& error) {
    console.error(file_message(error));
    return false;
  }
  const pdx::BankReading reading = pdx::read_bank(bank.bytes, bank.size);
  // This comes before any output, so a file of another kind adds neither text nor a JSON object.
  if (!check_is_bank(path, bank.bytes, bank.size, reading)) return false;
  int64_t pieces = 0;
  uint64_t data_bytes = 0;
  for (const pdx::BankNote& note : reading.notes) {
    // Shared data counts once: for notes of 100, 100 and 50 bytes, the second sharing with the
    // first, there are 2 pieces and 150 bytes.
    if (note.shares_with >= 0) continue;
    ++pieces;
    data_bytes += note.length;
  }
  if (json) {
    write_bank(*json, path, bank.size, reading, pieces, data_bytes);
    print_bank_problems(path, reading);
    print_warnings(path, bank.size, reading);
    return reading.problems.empty();
  }
  std::string text = path + ": " + plural(reading.banks, "bank", "banks") + ", " +
                     plural(static_cast<int64_t>(reading.notes.size()), "note", "notes") + " (" +
                     plural(pieces, "piece", "pieces") + " of data), " + std::to_string(bank.size) + " bytes\n";
  // A bank without used notes gets its first and last lines but no column heads.
  if (!reading.notes.empty()) {
    text += header_line();
    for (const pdx::BankNote& note : reading.notes) text += note_line(note);
  }
  text += "table " + std::to_string(pdx::kEntryBytes * static_cast<uint64_t>(reading.entries)) + " bytes, data " +
          std::to_string(data_bytes) + " bytes, file " + std::to_string(bank.size) + " bytes\n";
  console.out(text);
  print_bank_problems(path, reading);
  print_warnings(path, bank.size, reading);
  return reading.problems.empty();
}

}  // namespace

// The parser fills banks and json after this function has returned, and the run function reads
// them later still. Shared pointers, copied into the lambda, keep them alive for both.
Command add_pdx_list_command(CLI::App& pdx) {
  auto banks = std::make_shared<std::vector<std::string>>();
  auto json = std::make_shared<bool>(false);
  CLI::App* command = pdx.add_subcommand("list", "List the notes of PDX banks, and any problem of their tables");
  command->add_option("banks", *banks, "PDX banks")->type_name("BANK.pdx")->required();
  command->add_flag("--json", *json,
                    "Print the listing as one JSON array, an object per bank read, instead of the text");
  command->footer(
      "For each used note: its bank and note number, where its data lies in the file and\n"
      "how many bytes it has, how long it plays at each of the chip's rates, which drivers\n"
      "play it whole (mxdrv: the standard driver alone; pcm8: with its 8-channel extension;\n"
      "mdxplay: the MDX players; basic: simple readers), and the note whose data it shares.\n"
      "A note a driver that reads it would cut gets a warning naming the limit, and so does\n"
      "a bank larger than an X68000's memory. A table that is truncated, points past the\n"
      "end of the file, has overlapping or odd entries, or is not a whole number of entries\n"
      "or banks is reported (exit status 1), and what can be read safely is still listed.");
  return {command, [banks, json] {
            // One failed bank makes the exit status 1 but does not stop the loop: list_bank stands
            // before the && and so runs for every bank.
            bool clean = true;
            report::JsonWriter writer;
            if (*json) writer.begin_array();
            // A bank named twice is read once: standard input can be read
            // only once.
            for (const std::string& bank : distinct_inputs(*banks)) clean = list_bank(bank, *json ? &writer : nullptr) && clean;
            if (*json) {
              writer.end_array();
              // The array is printed in one piece after the last bank. If no bank could be read it
              // is still printed, as an empty array.
              Console::get().out(writer.take());
            }
            return clean ? kExitOk : kExitInputFailed;
          }};
}

}  // namespace voxkiln::cli
