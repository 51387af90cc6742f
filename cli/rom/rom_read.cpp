// voxkiln rom list ROM and voxkiln rom extract ROM -d DIR: what an MSM6295
// ROM's phrase table or a YM2610 ADPCM-A ROM's address map (ROM.h beside
// it, or --map) says, checked against the ROM, and each sample taken out as
// an ADPCM file in the chip's nibble order.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/batch/console.h"
#include "cli/batch/exit_status.h"
#include "cli/batch/output_options.h"
#include "cli/encoders/chip_options.h"
#include "cli/pdx/pdx_files.h"
#include "cli/rom/rom_command.h"
#include "rom/rom_layout.h"
#include "soundio/byte_reader.h"
#include "soundio/output_file.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

// The arguments of one list or extract command. CLI11 writes into these fields while parsing, so
// the object must stay at one address until the command has run.
struct RomReadOptions {
  std::string rom;
  std::string map;     // ADPCM-A: the C header of its addresses; default ROM.h
  std::string folder;  // extract: where the samples go
  ChipOptions chip;
  bool force = false;
};

// The ROM's samples as its table or map gives them, and what is wrong.
struct RomContents {
  std::vector<uint8_t> bytes;
  std::vector<rom::RomEntry> entries;
  // Faults of single entries or map lines. They do not stop the work; report_problems names them
  // at the end.
  std::vector<std::string> problems;
};

// Reads the ROM (and its map); a ROM that cannot be read at all throws
// soundio::FileError naming it.
RomContents read_rom(const RomReadOptions& options, const ChipChoice& choice) {
  // The row must not have the kFiles layout, which rom_chip turns away beforehand: any layout but
  // a phrase table is read below as a block map.
  const chips::ChipRow& chip = choice.row();
  RomContents contents;
  // A larger file cannot be the chip's: refused before it is read whole.
  contents.bytes = soundio::read_bytes(options.rom, chip.capacity, "a " + std::string(chip.title) + " ROM");
  if (chip.layout == chips::Layout::kPhraseTable) {
    rom::PhraseTable table = rom::read_phrase_table(contents.bytes);
    // An error condemns the table as a whole and ends the run, while its problems leave the other
    // entries usable.
    if (!table.error.empty()) throw soundio::FileError(options.rom, table.error);
    contents.entries = std::move(table.entries);
    contents.problems = std::move(table.problems);
  } else {
    // Without --map, neo.rom is read with neo.h.
    const std::string map = options.map.empty() ? with_extension(options.rom, ".h") : options.map;
    // A map may hold at most 4 MiB (1 << 22 = 4194304 bytes).
    const std::vector<uint8_t> text = soundio::read_bytes(map, int64_t{1} << 22, "an address map");
    rom::BlockMap block_map =
        rom::read_block_map({reinterpret_cast<const char*>(text.data()), text.size()}, contents.bytes.size());
    // With no entry but some problems the run goes on, so that the problems get reported.
    if (block_map.entries.empty() && block_map.problems.empty()) {
      throw soundio::FileError(map, "names no sample (#define ADPCMA_NAME_START 0x... lines)");
    }
    contents.entries = std::move(block_map.entries);
    // report_problems files every message under the ROM, so the map's own name is put into the
    // text here.
    for (std::string& p : block_map.problems) contents.problems.push_back(map + ": " + p);
  }
  return contents;
}

// The format must take exactly one double; text beyond 63 characters is cut off.
std::string number_text(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Resolves --chip; a chip without a ROM is a usage error.
std::string rom_chip(const RomReadOptions& options, ChipChoice& choice) {
  // Returns the problem's text, or an empty string once choice holds a chip that read_rom can
  // handle.
  if (std::string problem = resolve_chip(options.chip, std::nullopt, choice); !problem.empty()) return problem;
  if (choice.row().layout == chips::Layout::kFiles) return "--chip: name msm6295 or ym2610-adpcma, the chips with sample ROMs";
  return {};
}

// Called last, after the listing or the files are out: a single problem makes the exit status a
// failure even though the sound entries were handled.
int report_problems(const std::string& rom, const RomContents& contents) {
  for (const std::string& problem : contents.problems) Console::get().error(file_message(rom, problem));
  return contents.problems.empty() ? kExitOk : kExitInputFailed;
}

int run_rom_list(const RomReadOptions& options) {
  ChipChoice choice;
  if (std::string problem = rom_chip(options, choice); !problem.empty()) return usage_error("rom list", problem);
  RomContents contents;
  try {
    contents = read_rom(options, choice);
  } catch (const soundio::FileError& error) {
    Console::get().error(file_message(error));
    return kExitInputFailed;
  }
  std::string text = options.rom + ": " + std::string(choice.row().title) + ", " + std::to_string(contents.bytes.size()) +
                     " bytes, " + std::to_string(contents.entries.size()) + " samples\n";
  for (const rom::RomEntry& e : contents.entries) {
    // A byte holds two samples, hence the 2.0, which also keeps the division in floating point:
    // 1024 bytes at 8000 Hz are 2048 / 8000 = 0.256 s.
    text += "  " + e.name + ": " + std::to_string(e.start) + " to " + std::to_string(e.end) + ", " +
            std::to_string(e.length()) + " bytes, " +
            number_text("%.3f s", 2.0 * e.length() / choice.timing.exact()) + "\n";
  }
  Console::get().out(text);
  return report_problems(options.rom, contents);
}

int run_rom_extract(const RomReadOptions& options) {
  ChipChoice choice;
  if (std::string problem = rom_chip(options, choice); !problem.empty()) return usage_error("rom extract", problem);
  RomContents contents;
  try {
    // The ROM is read before the folder is made, so an unreadable ROM leaves no new folder behind.
    contents = read_rom(options, choice);
    std::error_code error;
    // The error_code form does not throw on a file system failure; the handler below catches only
    // FileError, so the code is turned into one. A folder that exists already is no error.
    std::filesystem::create_directories(options.folder.empty() ? "." : options.folder, error);
    if (error) throw soundio::FileError(options.folder, "cannot be made: " + error.message());
    // A FileError partway ends the loop and skips report_problems; files committed in earlier
    // passes stay.
    for (const rom::RomEntry& e : contents.entries) {
      std::string name = e.name;
      // Only the file name changes, "phrase 1" giving phrase_1.pcm; the listing prints the name as
      // it is.
      for (char& c : name) c = c == ' ' ? '_' : c;
      soundio::OutputFile out(in_folder(options.folder, name + ".pcm"), {options.force, options.rom});
      // subspan does not check its range, so each entry must lie within bytes.
      out.write(std::span<const uint8_t>(contents.bytes).subspan(e.start, e.length()));
      out.commit();
    }
  } catch (const soundio::FileError& error) {
    Console::get().error(file_message(error));
    return kExitInputFailed;
  }
  return report_problems(options.rom, contents);
}

// Binds the arguments that list and extract share. CLI11 keeps references to the fields, not
// copies.
void add_read_options(CLI::App& command, RomReadOptions& options) {
  command.add_option("rom", options.rom, "The ROM")->type_name("ROM")->required();
  add_chip_options(command, options.chip, "ROM is for");
  // add_chip_options must have run first, as get_option throws for an option that is not there.
  command.get_option("--chip")->required();
  // Read only for a chip without a phrase table; an MSM6295 ROM carries its own addresses.
  command.add_option("--map", options.map, "ADPCM-A: the C header of the ROM's addresses (default: ROM.h beside it)")
      ->type_name("MAP.h");
}

}  // namespace

Command add_rom_list_command(CLI::App& rom) {
  // The lambda's copy of this pointer keeps alive the fields CLI11 writes to, so the returned
  // Command must be kept until parsing is over.
  auto options = std::make_shared<RomReadOptions>();
  CLI::App* command = rom.add_subcommand("list", "List a ROM's phrases or samples and any problem of its table or map");
  add_read_options(*command, *options);
  command->footer(
      "Each phrase or sample: where it lies (bytes, both ends included), its length and\n"
      "its time at the chip's rate (--clock, --pin7). A table entry or map line that does\n"
      "not fit the ROM is named on standard error and the exit status is 1.\n\n"
      "Examples:\n"
      "  voxkiln rom list arcade.rom --chip msm6295\n"
      "  voxkiln rom list neo.rom --chip ym2610-adpcma       with neo.h beside it");
  return {command, [options] { return run_rom_list(*options); }};
}

Command add_rom_extract_command(CLI::App& rom) {
  // A separate object from the one list uses, so neither command sees the other's values.
  auto options = std::make_shared<RomReadOptions>();
  CLI::App* command = rom.add_subcommand("extract", "Take each phrase or sample of a ROM out as an ADPCM file");
  add_read_options(*command, *options);
  // Left empty by default, which run_rom_extract takes as the current folder.
  command->add_option("-d,--folder", options->folder, "Where the files go (default: the current folder)")
      ->type_name("DIR");
  command->add_flag("-f,--force", options->force, "Replace files that exist already");
  command->footer(
      "Each phrase or sample becomes NAME.pcm (phrase_N.pcm for an MSM6295 phrase), its bytes as\n"
      "the ROM holds them (the chip's nibble order: decode it with --chip).\n\n"
      "Examples:\n"
      "  voxkiln rom extract arcade.rom --chip msm6295 -d phrases");
  return {command, [options] { return run_rom_extract(*options); }};
}

}  // namespace voxkiln::cli
