// voxkiln pdx check SONG.mdx [BANK.pdx]: a song against its bank. Each
// (bank, note) the song's ADPCM tracks play, with the rates and pans it is
// played at and the drivers that play it whole; notes played but missing or
// empty in the bank (exit 1); entries never played; and whether the song
// needs the 8-channel driver.
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/batch/console.h"
#include "cli/batch/exit_status.h"
#include "cli/pdx/pdx_command.h"
#include "cli/pdx/pdx_drivers.h"
#include "cli/pdx/pdx_files.h"
#include "cli/pdx/pdx_problems.h"
#include "pdx/bank_format.h"
#include "pdx/bank_reader.h"
#include "pdx/mdx_song.h"
#include "report/json_writer.h"
#include "soundio/byte_reader.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

// The subcommand parses its arguments into one shared options object, and running it reads the
// song, settles on a bank file, reads that and compares the two. Both sides are joined on a single
// integer index standing for a bank and note pair, so one lookup table built from the bank serves
// the comparison and both output forms. Problems are gathered before anything is printed, then
// reported after the table or JSON object. Input that can't be read ends the run early with a
// message and no report.
struct CheckOptions {
  std::string song;
  std::string bank;
  bool json = false;
};

// Shift-JIS text (a title, a name) as UTF-8 for the terminal; bytes that are
// no text as '?'.
std::string as_text(const std::string& bytes) {
  try {
    return list_text_as_utf8(bytes, ListEncoding::kAuto, "");
  } catch (const soundio::FileError&) {
    std::string text = bytes;
    for (char& c : text) {
      // The casts matter where char is signed: a byte such as 0x83 would otherwise be negative and
      // never compare as 0x80 or above.
      if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20) c = '?';
    }
    return text;
  }
}

// The sizes are compared first because std::equal takes its length from a alone and would read
// past a shorter b. Folding is per byte, and the unsigned char casts keep std::tolower within the
// range it is defined for.
bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The song's bank beside it: its name with .PDX when it has no extension,
// as written, else the one file whose name matches whatever its case. ""
// when there is none (or two), with `why` set.
std::string bank_beside(const std::string& song, const std::string& written, std::string& why) {
  std::string name = as_text(written);
  // A dot anywhere in the name counts as an extension, so "DRUMS" becomes "DRUMS.PDX" while
  // "DRUMS.V2" is left alone.
  if (name.find('.') == std::string::npos) name += ".PDX";
  const std::string folder = folder_of(song);
  std::vector<std::string> matches;
  for (const pdx::FolderName& entry : folder_names_reader()(folder)) {
    // An exact match returns at once, so it wins even after looser matches have been collected. It
    // may match as decoded text with the extension added, or as the raw bytes the song holds. The
    // path is built from the entry's own name, not from the song's spelling of it.
    if (entry.text == name || entry.name == written) return in_folder(folder, entry.name);
    if (same_name(entry.text, name)) matches.push_back(in_folder(folder, entry.name));
  }
  if (matches.size() == 1) return matches.front();
  // Indexing matches[1] is sound here because one match has already returned and the empty case
  // takes the other branch. With three or more matches, only the first two are named.
  why = matches.empty() ? "its bank " + name + " is not beside it (give the bank after the song)"
                        : "its bank " + name + " matches " + matches[0] + " and " + matches[1] +
                              " whatever their case (give the bank after the song)";
  return {};
}

// Bit f of the mask stands for rate f, so 0b101 lists rates 0 and 2. The shift binds tighter than
// the &, which is why the test needs no inner parentheses. A mask of 0 gives an empty string.
std::string rates_text(uint8_t rates) {
  std::string text;
  for (int f = 0; f < pdx::kMdxRateCount; ++f) {
    if (rates & 1 << f) text += (text.empty() ? "" : ", ") + pdx::mdx_rate_name(f);
  }
  return text;
}

// Works like rates_text over four pan bits, but joins with a bare comma.
std::string pans_text(uint8_t pans) {
  std::string text;
  for (int p = 0; p < 4; ++p) {
    if (pans & 1 << p) text += (text.empty() ? "" : ",") + pdx::mdx_pan_name(p);
  }
  return text;
}

std::string note_name(int index) {
  return "bank " + std::to_string(pdx::bank_of(index)) + " note " + std::to_string(pdx::note_of(index));
}

// Returns the exit status. Failures to read the song or settle on a bank return before any report
// is built; a missing note is found later and still lets the full report print.
int run_check(const CheckOptions& options) {
  Console& console = Console::get();
  pdx::MdxSong song;
  try {
    song = pdx::read_mdx(soundio::read_bytes(options.song, kMaxMdxSongBytes, "an MDX song"));
  } catch (const soundio::FileError& error) {
    console.error(file_message(error));
    return kExitInputFailed;
  }
  // A song can fail in two ways: the file read throws, while a problem with its contents comes
  // back in song.error and has to be tested before other fields are used.
  if (!song.error.empty()) {
    console.error(file_message(options.song, song.error));
    return kExitInputFailed;
  }
  std::string bank_path = options.bank;
  // A bank given on the command line is taken as it is, and the name inside the song is then not
  // consulted. Otherwise why starts with the message for a song that names no bank, and
  // bank_beside replaces it if its search fails.
  if (bank_path.empty()) {
    std::string why = song.bank_name.empty() ? "names no bank (give the bank after the song)" : "";
    if (!song.bank_name.empty()) bank_path = bank_beside(options.song, song.bank_name, why);
    if (bank_path.empty()) {
      console.error(file_message(options.song, why));
      return kExitInputFailed;
    }
  }
  BankFile bank;
  try {
    bank = read_pdx_bank(bank_path, false);
  } catch (const soundio::FileError& error) {
    console.error(file_message(error));
    return kExitInputFailed;
  }
  const pdx::BankReading reading = pdx::read_bank(bank.bytes, bank.size);
  if (!check_is_bank(bank_path, bank.bytes, bank.size, reading)) return kExitInputFailed;

  // Maps an index straight to its bank note, with nullptr for an index the bank has no note at.
  // The pointers refer into reading.notes, so reading must stay alive and unchanged for as long as
  // the table is used.
  std::vector<const pdx::BankNote*> note_at(pdx::kMaxNotes, nullptr);
  for (const pdx::BankNote& note : reading.notes) note_at[static_cast<size_t>(note.index)] = &note;
  std::vector<bool> is_played(pdx::kMaxNotes, false);
  std::vector<std::string> missing;
  std::vector<std::string> warnings;
  // The driver the song asks for is the one its notes must suit.
  const std::vector<const pdx::Driver*> driver = {pdx::find_driver(song.needs_pcm8.empty() ? "mxdrv" : "pcm8")};
  for (const pdx::PlayedNote& played : song.played) {
    // Marked before the note is looked up, so a note with a problem still counts as played.
    is_played[static_cast<size_t>(played.index)] = true;
    const pdx::BankNote* note = note_at[static_cast<size_t>(played.index)];
    const std::string by = " (played by track " + std::to_string(played.first_track) + ")";
    if (note == nullptr) {
      // Both cases lack a note, and the entry count tells them apart: with 96 entries, an unlisted
      // index 40 "is empty in" the bank, while index 100 "is not in" it.
      missing.push_back(note_name(played.index) + by + (played.index < reading.entries ? " is empty in " : " is not in ") +
                        bank_path);
    } else if (!note->readable) {
      missing.push_back(note_name(played.index) + by + " runs past the end of " + bank_path);
    } else if (std::string cut = driver_refusal(played.index, note->length, driver); !cut.empty()) {
      warnings.push_back(cut);
    }
  }
  std::vector<int> never_played;
  // Walks the notes found in the bank, not its entries, so an empty entry is never reported as
  // unplayed.
  for (const pdx::BankNote& note : reading.notes) {
    if (!is_played[static_cast<size_t>(note.index)]) never_played.push_back(note.index);
  }

  const std::string title = as_text(song.title);
  if (options.json) {
    report::JsonWriter json;
    json.begin_object();
    json.key("song");
    json.string_value(options.song);
    json.key("title");
    json.string_value(title);
    json.key("bank");
    json.string_value(bank_path);
    json.key("tracks");
    json.integer(song.tracks);
    json.key("needs_pcm8");
    json.begin_array();
    for (const std::string& why : song.needs_pcm8) json.string_value(why);
    json.end_array();
    json.key("played");
    json.begin_array();
    for (const pdx::PlayedNote& played : song.played) {
      const pdx::BankNote* note = note_at[static_cast<size_t>(played.index)];
      json.begin_object();
      json.key("bank");
      json.integer(pdx::bank_of(played.index));
      json.key("note");
      json.integer(pdx::note_of(played.index));
      json.key("length");
      // Null marks a note the bank doesn't have. One that runs past the end of the file still has
      // its length written here, and appears in the "missing" array as well.
      if (note) {
        json.integer(note->length);
      } else {
        json.null();
      }
      json.key("rates");
      json.begin_array();
      for (int f = 0; f < pdx::kMdxRateCount; ++f) {
        if (played.rates & 1 << f) json.string_value(pdx::mdx_rate_name(f));
      }
      json.end_array();
      json.key("pans");
      json.begin_array();
      for (int p = 0; p < 4; ++p) {
        if (played.pans & 1 << p) json.string_value(pdx::mdx_pan_name(p));
      }
      json.end_array();
      json.key("first_track");
      json.integer(played.first_track);
      // The driver results depend on the length, so a note absent from the bank has none of them
      // in its object.
      if (note) write_driver_fits(json, played.index, note->length);
      json.end_object();
    }
    json.end_array();
    // Pairing each key with a pointer avoids copying the lists. Both literals decay to const
    // char*, so the two pairs have the same type and can share one braced list.
    for (const auto& [key, list] : {std::pair{"missing", &missing}, std::pair{"warnings", &warnings}}) {
      json.key(key);
      json.begin_array();
      for (const std::string& text : *list) json.string_value(text);
      json.end_array();
    }
    json.key("never_played");
    json.begin_array();
    for (const int index : never_played) {
      json.begin_object();
      json.key("bank");
      json.integer(pdx::bank_of(index));
      json.key("note");
      json.integer(pdx::note_of(index));
      json.end_object();
    }
    json.end_array();
    json.end_object();
    console.out(json.take());
  } else {
    std::string text = options.song + ": \"" + title + "\", " + std::to_string(song.tracks) + " tracks, bank " +
                       bank_path + "\n";
    // The joined reasons belong to the second branch of the conditional, so the lambda runs only
    // when there is at least one reason to list.
    text += song.needs_pcm8.empty() ? "the standard driver plays it (it needs no 8-channel driver)\n"
                                    : "needs the 8-channel driver: " + [&] {
                                        std::string why;
                                        for (const std::string& reason : song.needs_pcm8) {
                                          why += (why.empty() ? "" : ", ") + reason;
                                        }
                                        return why;
                                      }() + "\n";
    char line[160];
    std::snprintf(line, sizeof line, "%4s %4s %10s  %-24s  %-20s  %s\n", "bank", "note", "length", "whole in", "pans",
                  "rates");
    text += line;
    for (const pdx::PlayedNote& played : song.played) {
      const pdx::BankNote* note = note_at[static_cast<size_t>(played.index)];
      // The strings behind these c_str() calls are temporaries that last until the end of the full
      // statement, so they must stay inside the call. The widths mirror the heading row above and
      // have to change with it.
      std::snprintf(line, sizeof line, "%4d %4d %10s  %-24s  %-20s  %s\n", pdx::bank_of(played.index),
                    pdx::note_of(played.index), note ? std::to_string(note->length).c_str() : "missing",
                    note ? whole_in(played.index, note->length).c_str() : "-", pans_text(played.pans).c_str(),
                    rates_text(played.rates).c_str());
      text += line;
    }
    std::string unplayed;
    for (size_t i = 0; i < never_played.size(); ++i) {
      // Names at most 20 entries: with 21 unplayed, the first 20 are followed by ", ...". The
      // count printed below still covers the whole list.
      if (i == 20) {
        unplayed += ", ...";
        break;
      }
      unplayed += (i == 0 ? "" : ", ") + note_name(never_played[i]);
    }
    text += plural(static_cast<int64_t>(song.played.size()), "note", "notes") + " played; " +
            plural(static_cast<int64_t>(never_played.size()), "entry", "entries") + " of the bank never played" +
            (unplayed.empty() ? "" : ": " + unplayed) + "\n";
    console.out(text);
  }
  // Warnings and missing notes are sent through console.error in both output forms, apart from the
  // report itself. Only the missing list decides the status returned.
  for (const std::string& warning : warnings) console.error(file_message(options.song, "warning: " + warning));
  for (const std::string& note : missing) console.error(file_message(options.song, note));
  return missing.empty() ? kExitOk : kExitInputFailed;
}

}  // namespace

Command add_pdx_check_command(CLI::App& pdx) {
  // CLI11 keeps references to these fields and fills them during parsing, after this function has
  // returned. The shared pointer captured by the returned lambda keeps them alive until then and
  // through the run.
  auto options = std::make_shared<CheckOptions>();
  CLI::App* command = pdx.add_subcommand("check", "Check an MDX song against its PDX bank: every note it plays");
  command->add_option("song", options->song, "The MDX song")->type_name("SONG.mdx")->required();
  // Not required: when left out the string stays empty, which run_check takes as the cue to look
  // beside the song.
  command->add_option("bank", options->bank,
                      "Its bank (default: the bank the song names, beside it, whatever its case)")
      ->type_name("BANK.pdx");
  command->add_flag("--json", options->json, "Print the check as one JSON object instead of the text");
  command->footer(
      "Walks the song's ADPCM tracks (the ninth of nine, or tracks 9-16 of a 16-track song)\n"
      "and lists each note they play (0xFD selects the bank on an ADPCM track), with the\n"
      "rates (F0-F6) and pans it is played at and the drivers that play it whole. A note\n"
      "played but missing or empty in the bank is an error (exit status 1); entries never\n"
      "played are named; the song needs the 8-channel driver for 16 tracks, F5/F6 or a bank\n"
      "above 0, and a note that driver (or the standard one) would cut gets a warning.\n\n"
      "Examples:\n"
      "  voxkiln pdx check SONG.MDX                    against the bank it names\n"
      "  voxkiln pdx check song.mdx drums.pdx --json");
  return {command, [options] { return run_check(*options); }};
}

}  // namespace voxkiln::cli
