// voxkiln encode IN... [-o OUT | -d DIR]: sound files to MSM6258 ADPCM.
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/batch/batch.h"
#include "cli/batch/console.h"
#include "cli/commands.h"
#include "cli/encoders/chip_options.h"
#include "cli/encoders/encode_options.h"
#include "cli/encoders/encoder_modes.h"
#include "cli/commands/report_command.h"
#include "cli/encoders/source.h"
#include "cli/option_checks.h"
#include "codec/adpcm.h"
#include "soundio/output_file.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

// What the parser fills in for encode. prepare_encode copies it, completes and checks the copy,
// builds one encoder from it and hands both to encode_one for each file; the fields must not
// change once the encoder is made.
struct EncodeCommandOptions {
  EncoderOptions encoder;
  bool report = false;  // --report: NAME.report.png beside each output
  NibbleOrder nibble_order = NibbleOrder::kLowFirst;
  ChipOptions chip;
  // These two are kept for count(), which tells typed options from defaults; apply_chip takes a
  // null pointer as not typed.
  const CLI::Option* rate_option = nullptr;
  const CLI::Option* nibble_option = nullptr;
};

// Fits the options to another chip than the MSM6258: its decoder, its
// nibble order and the rate it plays (-r snaps to it, with a warning when
// that moves it).
std::string apply_chip(EncodeCommandOptions& options) {
  // Whether -r was typed matters twice: resolve_chip gets the rate only then, and
  // fit_encoder_to_chip is told of it too.
  const bool rate_given = options.rate_option != nullptr && options.rate_option->count() > 0;
  ChipChoice choice;
  if (std::string problem = resolve_chip(options.chip, rate_given ? std::optional(options.encoder.settings.rate)
                                                                  : std::nullopt,
                                         choice);
      !problem.empty()) {
    return problem;
  }
  // Nothing to fit for the MSM6258; prepare_encode checks its rate separately.
  if (choice.chip == chips::Chip::kMsm6258) return {};
  const std::string name(choice.row().name);
  // A typed --nibble-order is refused even when it agrees with the chip, since the chip's own
  // order is set below.
  if (options.nibble_option != nullptr && options.nibble_option->count() > 0) {
    return "--nibble-order: the " + name + " reads the high nibble first; --chip sets it";
  }
  if (options.report) return "--report measures MSM6258 files only";
  if (std::string problem = fit_encoder_to_chip(choice, rate_given, "encode", options.encoder); !problem.empty()) {
    return problem;
  }
  // Set last, once the checks have passed; write_codes reads it for every piece.
  options.nibble_order = choice.row().nibble_order;
  return {};
}

// Writes codes in the chip's order to out in `order`.
void write_codes(soundio::OutputFile& out, std::span<const uint8_t> codes, NibbleOrder order) {
  // Low nibble first is the order the codes arrive in, so they go out without a copy.
  if (order == NibbleOrder::kLowFirst) {
    out.write(codes);
    return;
  }
  // The conversion works in place and codes is read-only. The copy also leaves the caller's bytes
  // unchanged, which encode_one still keeps for the report.
  std::vector<uint8_t> swapped(codes.begin(), codes.end());
  convert_nibble_order(swapped, order);
  out.write(swapped);
}

// One file to ADPCM, streamed through the encoder: its output opened first,
// so that a destination that cannot be written is refused before the work
// is done. With --report the source is read whole, to be measured after.
JobOutcome encode_one(const EncodeCommandOptions& options, const Encoder& encoder, const FileTask& task) {
  const EncoderOptions& encoding = options.encoder;
  soundio::OutputFile out(task.output, {task.force, task.input});
  std::optional<EncodeReport> report;
  // Made from the same output name and rules as the ADPCM, and before the encoding starts, so that
  // a refusal here comes before the work.
  if (options.report) report.emplace(task.output, soundio::OutputRules{task.force, task.input});
  SourceOptions source_options{encoding.channel, encoding.input_rate, encoding.keep_truncated, {}, task.threads};
  // The pointer may be null; the source then gets no callback and runs without reporting.
  if (JobProgress* progress = current_job_progress()) {
    source_options.progress = [progress](int64_t read, int64_t declared, int32_t rate) {
      progress->update(read, declared, rate);
    };
  }
  // Both are declared out here because the encoder reads stream below and, with --report, the
  // report needs whole after the encoding.
  std::shared_ptr<const Source> whole;
  std::unique_ptr<SampleStream> stream;
  if (report) {
    // The report measures against the very samples the encoder was fed, so the source is loaded
    // once and the stream reads from that copy.
    whole = std::make_shared<const Source>(load_source(task.input, source_options));
    stream = stream_of(whole, source_options);
  } else {
    stream = open_source(task.input, source_options, encoding.settings.level.normalize);
  }
  std::vector<uint8_t> kept;  // for the report
  // The encoder pulls samples from the stream and hands codes back in pieces through this
  // callback, so without --report neither the source nor the output is held whole here.
  const EncodeOutcome encoded = encoder.encode(*stream, [&](std::span<const uint8_t> bytes) {
    write_codes(out, bytes, options.nibble_order);
    // Keeps the bytes as the encoder gave them, not as written: with --nibble-order the file may
    // differ from what the report measures.
    if (report) kept.insert(kept.end(), bytes.begin(), bytes.end());
  });
  // Follows the last piece: if encoding throws, this line is not reached and the output stays
  // uncommitted. The report is written after it, when the ADPCM is complete.
  out.commit();
  if (report) {
    // The report states the decoder model a best-mode file was made for.
    const std::optional<models::DecoderModel> encoded_for =
        encoding.mode == kBestModeName ? encoding.settings.best.model : models::DecoderModel::kChip;
    report->write(*whole, kept, encoding.settings.rate, encoded_for);
  }
  JobOutcome outcome{encoded.seconds, {}};
  // Each warning gets the input's name, since the warnings of many files may be shown together.
  for (const std::string& warning : encoded.warnings) outcome.warnings.push_back(file_message(task.input, warning));
  return outcome;
}

// Checks what the parser could not and gives the work on one file.
std::string prepare_encode(const EncodeCommandOptions& given, const FileArguments& arguments, FileWork& work) {
  // Tested before any other work: the picture's name is made from the output's, and "-" gives
  // none.
  if (given.report && arguments.output.output == "-") {
    return "--report draws NAME.report.png beside a named output; standard output has none";
  }
  // A copy to complete and change; the work holds it together with the encoder for as long as the
  // batch runs.
  auto options = std::make_shared<EncodeCommandOptions>(given);
  const EncoderMode* mode = find_encoder_mode(options->encoder.mode);
  if (mode == nullptr) return "no encoder mode " + options->encoder.mode;
  // Completes the options before they are tested below, and before the encoder is built from them.
  if (std::string problem = finish_encoder_options(options->encoder); !problem.empty()) return problem;
  if (options->report && options->encoder.settings.prepare.active()) {
    // The report measures the ADPCM against the source as it is, which a
    // trimmed, faded or filtered note no longer matches sample for sample.
    return "--report compares the output with the source as it is; it does not take --trim, --fade-in, "
           "--fade-out, --tail or --lowpass";
  }
  // Must come before mode->make, because fitting to another chip changes the encoder's options.
  if (std::string problem = apply_chip(*options); !problem.empty()) return problem;
  // For the MSM6258 apply_chip returns without looking at the rate, so it is checked here. Other
  // chips had theirs handled in fit_encoder_to_chip.
  if (options->chip.chip == chips::row(chips::Chip::kMsm6258).name) {
    if (std::string problem = chip_rate_problem(options->encoder, "encode"); !problem.empty()) {
      return "--rate: " + problem;
    }
  }
  // One encoder serves the whole batch. It is const because files may be converted in parallel,
  // all through this same object.
  const std::shared_ptr<const Encoder> encoder = mode->make(options->encoder.settings);
  work.extension = ".pcm";
  // Gives the program the name of the second output beside each one; without --report the
  // companion stays empty.
  if (options->report) work.companion = report_picture_path;
  // Both pointers are captured by value, so the options and the encoder outlive this function.
  work.one = [options, encoder](const FileTask& task) { return encode_one(*options, *encoder, task); };
  return {};
}

}  // namespace

// Adds the options and returns a callback that runs once they are parsed. The callback shares
// ownership of the struct, whose fields CLI11 writes to by reference.
Command add_encode_command(CLI::App& command) {
  auto options = std::make_shared<EncodeCommandOptions>();
  add_encoder_options(command, options->encoder);
  add_nibble_order_option(command, options->nibble_order, "writes");
  add_chip_options(command, options->chip, "is for");
  // get_option throws for an unknown name, so these lookups must follow the calls that add --rate
  // and --nibble-order.
  options->rate_option = command.get_option("--rate");
  options->nibble_option = command.get_option("--nibble-order");
  command.add_flag("--report", options->report, "Also draw NAME.report.png beside each output (see 'voxkiln help report')");
  command.footer(
      "Each output is NAME.pcm beside its input, or in DIR with -d. An existing file is\n"
      "replaced only with -f; outputs are written to a temporary file and renamed into\n"
      "place, so a failure or Ctrl-C never leaves a partial one.\n\n"
      "Best mode (the default) removes the source's DC offset, converts its rate with\n"
      "libsoxr at its very-high-quality setting and chooses the codes by searching ahead\n"
      "against the decoder. A 0 dBFS source fills the model's range, and no clamp ever\n"
      "acts: a loud source is held inside by the codes chosen, so the file plays the same\n"
      "on the model, on the chip and on players with no clamp (--use-clamp leans on the\n"
      "clamp instead). Higher --effort sounds better and takes longer: the default\n"
      "runs at tens of times real time on one core, 0 to 2 at hundreds. Sound files\n"
      "stream through it, so a long file needs little memory (with --report it is read\n"
      "whole). Files convert in parallel (-j); each file is one job and is not split.\n"
      "--mode seed gives voxkilnwin's bytes instead; it streams too, and a file uses\n"
      "the engine's threads (up to 4) when -j leaves it more than one.\n\n"
      "Examples:\n"
      "  voxkiln encode voice.wav                        voice.pcm at 15625 Hz\n"
      "  voxkiln encode drums/*.flac -d pcm -r 7813      a folder at 7813 Hz\n"
      "  voxkiln encode drums/*.flac -d pcm -r 7813 -n   again: only what is missing\n"
      "  voxkiln encode song.wav -o song.pcm --normalize\n"
      "  voxkiln encode voice.wav -o shaped.pcm --shape  noise pushed above 3.75 kHz\n"
      "  voxkiln encode kick.wav --model clamp10         for a 10-bit accumulator\n"
      "  voxkiln encode kick.wav -o kick.6295.pcm --chip msm6295 --clock 4224000  at 32000 Hz\n"
      "  voxkiln encode kick.wav -o kick.neo.pcm --chip ym2610-adpcma  a Neo Geo ADPCM-A sample\n"
      "  voxkiln encode voice.wav -o seed.pcm --mode seed  voxkilnwin's bytes");
  return {&command, Command::Prepare([options](const FileArguments& arguments, FileWork& work) {
            return prepare_encode(*options, arguments, work);
          })};
}

}  // namespace voxkiln::cli
