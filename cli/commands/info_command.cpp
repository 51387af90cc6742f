// voxkiln info FILE...: what a sound file or an ADPCM file holds.
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/batch/batch.h"
#include "cli/batch/console.h"
#include "cli/commands.h"
#include "cli/option_checks.h"
#include "cli/pdx/pdx_files.h"
#include "cli/encoders/adpcm_stats.h"
#include "cli/encoders/chip_options.h"
#include "codec/adpcm.h"
#include "codec/chip_rates.h"
#include "models/decoder_model.h"
#include "report/json_writer.h"
#include "soundio/adpcm_file.h"
#include "soundio/file_kind.h"
#include "soundio/sound_reader.h"

namespace voxkiln::cli {
namespace {

// The accumulator's full scale, for levels in dBFS.
constexpr double kAccumulatorFullScale = -double{kAccumulatorMin};


// Filled by the parser. prepare_info reads it and passes the nibble order and the chip on by
// value, so the work on a file does not refer back to it.
struct InfoCommandOptions {
  bool json = false;
  NibbleOrder nibble_order = NibbleOrder::kLowFirst;
  ChipOptions chip;
  // Its count() shows whether the order was typed, which is refused beside another chip.
  const CLI::Option* nibble_option = nullptr;
};

// What one file holds. Both kinds are read in pieces: a file of any length
// needs only a piece's memory.
struct FileFacts {
  std::string path;
  // Exactly one of sound and adpcm is set by read_facts; facts_text and write_facts test this one
  // and take the other for granted.
  std::optional<soundio::SoundFileInfo> sound;  // a sound file
  float sound_peak = 0.0f;                      // its largest magnitude, full scale 1.0
  std::optional<AdpcmStats> adpcm;              // an ADPCM file
  ChipChoice chip;                              // the chip it was made for
};

// Reads one file to its end and returns its facts. An ADPCM file is decoded by a counter, a PDX
// file is refused with a hint at the right command, and the rest is opened as sound, where a file
// of no known format fails.
FileFacts read_facts(const std::string& path, NibbleOrder order, const ChipChoice& chip) {
  FileFacts facts;
  facts.path = path;
  facts.chip = chip;
  if (soundio::input_kind(path) == soundio::InputKind::kAdpcm) {
    soundio::AdpcmStream stream(path);
    // For the MSM6258 the counter follows all decoder models; for another chip it follows that
    // chip's decoder alone, which gives stats.clamps a single entry.
    AdpcmStatsCounter counter = chip.chip == chips::Chip::kMsm6258 ? AdpcmStatsCounter()
                                                                   : AdpcmStatsCounter(chip.row().decoder);
    std::vector<uint8_t> piece;
    while (stream.read(piece)) {
      // Has to precede the count: peak, limits and offset all come from decoding the codes in
      // playing order.
      convert_nibble_order(piece, order);
      counter.add(piece);
    }
    facts.adpcm = counter.stats();
  } else if (const std::string hint = pdx_command_hint(path); !hint.empty()) {
    throw soundio::FileError(path, "info reads sound and ADPCM files; " + hint);
  } else {
    soundio::SoundStream stream(path);
    std::vector<float> piece;
    // The body is empty on purpose: reading to the end is what lets the stream see every sample,
    // and the peak is asked for afterwards.
    while (stream.read(piece)) {
    }
    facts.sound = stream.info();
    facts.sound_peak = stream.peak();
  }
  return facts;
}

// Formats one number; pattern must take exactly one double. A result longer than 63 characters is
// cut off.
std::string printf_text(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Level is a fraction of full scale: 1.0 gives 0 dB, 0.5 about -6.02. Zero has no logarithm and
// gives minus infinity.
double to_dbfs(double level) { return level > 0 ? 20 * std::log10(level) : -INFINITY; }

std::string dbfs(double level) {
  // Written as a negation so that a NaN also counts as silent, besides zero.
  if (!(level > 0)) return "silent";
  return printf_text("%.1f dBFS", to_dbfs(level));
}

// One line of the text: two spaces, the label padded to 11 characters, then the value, so values
// line up at column 14. An empty label continues the line above.
std::string line(const char* label, const std::string& value) {
  char head[32];
  std::snprintf(head, sizeof head, "  %-11s", label);
  return head + value + "\n";
}

// 5 hits in 2000 samples give 0.25. An empty file gives 0 instead of dividing by zero.
double percent_at_limits(const AdpcmStats& stats) {
  return stats.samples > 0 ? 100.0 * static_cast<double>(stats.limit_hits) / static_cast<double>(stats.samples) : 0.0;
}

// Lays out one file's facts, its path first. A sound file returns early; an ADPCM file goes on,
// with parts that depend on whether it was made for the MSM6258 or for another chip.
std::string facts_text(const FileFacts& facts) {
  std::string text = facts.path + "\n";
  if (facts.sound) {
    const soundio::SoundFileInfo& info = *facts.sound;
    text += line("format", info.container + ", " + info.encoding);
    text += line("rate", std::to_string(info.rate) + " Hz");
    text += line("channels", std::to_string(info.channels));
    // Seconds are frames over rate, as a floating-point division: 22050 frames at 44100 Hz show as
    // 0.500 s.
    text += line("length", printf_text("%.3f s", static_cast<double>(info.frames) / info.rate) + " (" +
                               std::to_string(info.frames) + " frames)");
    text += line("peak", dbfs(facts.sound_peak));
    return text;
  }
  const AdpcmStats& stats = *facts.adpcm;
  const bool other_chip = facts.chip.chip != chips::Chip::kMsm6258;
  // Bytes are worked back from samples, two to a byte: 2000 samples were 1000 bytes.
  text += line("format", std::string(facts.chip.row().title) + ", " + std::to_string(stats.samples / 2) +
                             " bytes (" + std::to_string(stats.samples) + " samples)");
  // Another chip has one rate, set by its timing. exact() is used because that rate need not be a
  // whole number of Hz.
  if (other_chip) {
    text += line("length", printf_text("%.3f s", static_cast<double>(stats.samples) / facts.chip.timing.exact()) +
                               " at " + timing_text(facts.chip));
  }
  // An MSM6258 file does not state its rate, so its length is given at each rate the chip has:
  // 31250 samples last 2.000 s at 15625 Hz. The bound is 0 for another chip, whose length is
  // already shown.
  for (size_t i = 0; i < (other_chip ? 0 : kChipRates.size()); ++i) {
    const double seconds = static_cast<double>(stats.samples) / kChipRates[i];
    text += line(i == 0 ? "length" : "", printf_text("%.3f s", seconds) + " at " + std::to_string(kChipRates[i]) + " Hz");
  }
  // The peak is in accumulator steps: 1024 of 2048 is 0.5 of full scale, or -6.0 dBFS.
  text += line("peak", std::to_string(stats.peak) + " of 2048 (" + dbfs(stats.peak / kAccumulatorFullScale) + ")");
  text += line("at limits", std::to_string(stats.limit_hits) + " samples at -2048 or 2047 (" +
                                printf_text("%.2f %%", percent_at_limits(stats)) + ")");
  // The sign is always shown, as the offset may go either way: 20.48 reads as +20.5 (+1.00 % of
  // full scale).
  text += line("DC offset", printf_text("%+.1f", stats.dc_offset) + " (" +
                                printf_text("%+.2f %% of full scale", 100.0 * stats.dc_offset / kAccumulatorFullScale) + ")");
  if (other_chip) {
    // Relies on the counter having been made for this chip's decoder, so that the first entry is
    // the one that counts.
    const models::ClampUse& use = stats.clamps.front();
    // A decoder that does not saturate runs over from one end of its range to the other, so the
    // same count is labelled as wraps.
    const bool wraps = !models::saturates(facts.chip.row().decoder);
    text += line(wraps ? "wraps" : "clamp acts",
                 use.count == 0 ? "never" : std::to_string(use.count) + " times, first at sample " + std::to_string(use.first));
    return text;
  }
  // Which decoders a clamp acts in, from where their players start.
  std::string clean;
  std::string clamped;
  // Entry m of clamps belongs to model m of kAllModels; the two must keep the same order and
  // length.
  for (size_t m = 0; m < stats.clamps.size(); ++m) {
    const std::string name(models::model_name(models::kAllModels[m]));
    const models::ClampUse& use = stats.clamps[m];
    // Sorts each model into one of two lists: those whose clamp never acted, and those where it
    // did, with the count behind the name.
    std::string& list = use.count == 0 ? clean : clamped;
    list += (list.empty() ? "" : ", ") + name;
    if (use.count > 0) list += " (" + std::to_string(use.count) + " samples)";
  }
  // This line is always printed, even when no model is free of clamping; the next one appears only
  // if some clamp acted.
  text += line("no clamp", clean.empty() ? "in none of the decoder models" : "in " + clean);
  if (!clamped.empty()) text += line("clamp acts", "in " + clamped);
  return text;
}

// The same facts as the text, at full precision, in the report's JSON form.
void write_facts(report::JsonWriter& json, const FileFacts& facts) {
  json.begin_object();
  json.key("name");
  json.string_value(facts.path);
  json.key("kind");
  json.string_value(facts.sound ? "sound" : "adpcm");
  if (facts.sound) {
    const soundio::SoundFileInfo& info = *facts.sound;
    json.key("container");
    json.string_value(info.container);
    json.key("encoding");
    json.string_value(info.encoding);
    json.key("rate_hz");
    json.integer(info.rate);
    json.key("channels");
    json.integer(info.channels);
    json.key("frames");
    json.integer(info.frames);
    json.key("seconds");
    json.number(static_cast<double>(info.frames) / info.rate);
    json.key("peak_dbfs");
    json.number(to_dbfs(facts.sound_peak));
  } else {
    const AdpcmStats& stats = *facts.adpcm;
    json.key("bytes");
    json.integer(stats.samples / 2);
    json.key("samples");
    json.integer(stats.samples);
    if (facts.chip.chip == chips::Chip::kMsm6258) {
      // The lengths at the chip's several rates, where another chip gets a single rate_hz and
      // seconds below.
      write_chip_lengths(json, stats.samples);
    } else {
      json.key("chip");
      json.string_value(facts.chip.row().name);
      json.key("rate_hz");
      json.number(facts.chip.timing.exact());
      json.key("seconds");
      json.number(static_cast<double>(stats.samples) / facts.chip.timing.exact());
    }
    json.key("peak_accumulator");
    json.integer(stats.peak);
    json.key("peak_dbfs");
    json.number(to_dbfs(stats.peak / kAccumulatorFullScale));
    json.key("at_limits");
    json.integer(stats.limit_hits);
    json.key("at_limits_percent");
    json.number(percent_at_limits(stats));
    json.key("dc_offset_accumulator");
    json.number(stats.dc_offset);
    json.key("dc_offset_percent_fs");
    json.number(100.0 * stats.dc_offset / kAccumulatorFullScale);
    json.key("clamp_acts");  // per decoder model, from where its players start
    json.begin_object();
    for (size_t m = 0; m < stats.clamps.size(); ++m) {
      // Names the entry by its place in kAllModels for the MSM6258. For another chip the single
      // entry carries that chip's decoder name.
      json.key(models::model_name(facts.chip.chip == chips::Chip::kMsm6258 ? models::kAllModels[m]
                                                                           : facts.chip.row().decoder));
      json.integer(stats.clamps[m].count);
    }
    json.end_object();
  }
  json.end_object();
}

// Each file's facts as text; with --json kept and written as one array once
// every file is read (a failed file is left out of it, and named on
// standard error).
std::string prepare_info(const InfoCommandOptions& options, const FileArguments& arguments, FileWork& work) {
  ChipChoice chip;
  // info has no rate option, so no rate is asked for and the chip's own timing applies.
  if (std::string problem = resolve_chip(options.chip, std::nullopt, chip); !problem.empty()) return problem;
  NibbleOrder order = options.nibble_order;
  if (chip.chip != chips::Chip::kMsm6258) {
    if (options.nibble_option->count() > 0) return "--nibble-order: --chip " + options.chip.chip + " sets it";
    // Another chip fixes the order; for the MSM6258 the option, or its default, stands.
    order = chip.row().nibble_order;
  }
  if (!options.json) {
    work.one = [order, chip](const FileTask& task) {
      // The text goes back with the outcome and is not printed here. The 0.0 is the outcome's
      // seconds of audio: info converts none.
      return JobOutcome{0.0, facts_text(read_facts(task.input, order, chip))};
    };
    return {};
  }
  // Sized for all inputs beforehand, so each task fills its own element by index and the vector is
  // not resized while files are read side by side. An element left empty marks a file that failed.
  auto kept = std::make_shared<std::vector<std::optional<FileFacts>>>(arguments.inputs.size());
  work.one = [kept, order, chip](const FileTask& task) {
    (*kept)[task.index] = read_facts(task.input, order, chip);
    return JobOutcome{};
  };
  // Runs once after the batch, when every element is final. Walking the vector gives the objects
  // in the order of the inputs, whichever file finished first.
  work.after = [kept] {
    report::JsonWriter writer;
    writer.begin_array();
    for (const std::optional<FileFacts>& facts : *kept) {
      if (facts) write_facts(writer, *facts);
    }
    writer.end_array();
    // The array is written in one go, so standard output gets a complete document.
    Console::get().out(writer.take());
  };
  return {};
}

}  // namespace

// Sets up the options and returns the callback that turns them into work after parsing. The shared
// struct stays alive through the callback, because CLI11 writes to its fields by reference.
Command add_info_command(CLI::App& command) {
  auto options = std::make_shared<InfoCommandOptions>();
  add_nibble_order_option(command, options->nibble_order, "reads");
  // Looked up right after the option is added; get_option would throw before that.
  options->nibble_option = command.get_option("--nibble-order");
  add_chip_options(command, options->chip, "was made for");
  command.add_flag("--json", options->json,
                   "Print the facts as one JSON array, an object per file read, instead of the text");
  command.footer(
      "For a sound file: its format, rate, channels, length and peak level.\n"
      "For an ADPCM file: its length at each of the chip's rates, the peak the chip's\n"
      "accumulator reaches, how often it sits at its limits, and its DC offset.\n"
      "Files are read in pieces, so a file of any length needs little memory.");
  return {&command, Command::Prepare([options](const FileArguments& arguments, FileWork& work) {
            return prepare_info(*options, arguments, work);
          })};
}

}  // namespace voxkiln::cli
