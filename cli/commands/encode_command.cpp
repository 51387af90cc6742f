// voxkiln encode IN... [-o OUT | -d DIR]: sound files to MSM6258 ADPCM.
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/batch/batch.h"
#include "cli/commands.h"
#include "cli/encoders/encode_options.h"
#include "cli/encoders/encoder_modes.h"
#include "cli/batch/input_weight.h"
#include "cli/batch/output_options.h"
#include "cli/batch/output_paths.h"
#include "cli/commands/report_command.h"
#include "cli/option_checks.h"
#include "cli/encoders/source.h"
#include "codec/adpcm.h"
#include "soundio/output_file.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

constexpr const char* kEncodeName = "encode";

struct EncodeCommandOptions {
  std::vector<std::string> inputs;
  EncoderOptions encoder;
  OutputOptions output;
  bool report = false;  // --report: NAME.report.png beside each output
  NibbleOrder nibble_order = NibbleOrder::kLowFirst;
};

// Writes codes in the chip's order to out in `order`.
void write_codes(soundio::OutputFile& out, std::span<const uint8_t> codes, NibbleOrder order) {
  if (order == NibbleOrder::kLowFirst) {
    out.write(codes);
    return;
  }
  std::vector<uint8_t> swapped(codes.begin(), codes.end());
  convert_nibble_order(swapped, order);
  out.write(swapped);
}

int run_encode(EncodeCommandOptions& options) {
  options.inputs = distinct_inputs(options.inputs);
  if (options.report && options.output.output == "-") {
    return usage_error(kEncodeName, "--report draws NAME.report.png beside a named output; standard output has none");
  }
  const EncoderMode* mode = find_encoder_mode(options.encoder.mode);
  if (mode == nullptr) return usage_error(kEncodeName, "no encoder mode " + options.encoder.mode);
  if (const std::string problem = finish_encoder_options(options.encoder); !problem.empty()) {
    return usage_error(kEncodeName, problem);
  }
  if (const std::string problem = chip_rate_problem(options.encoder, kEncodeName); !problem.empty()) {
    return usage_error(kEncodeName, "--rate: " + problem);
  }
  if (const int status = check_output_options(kEncodeName, options.output, options.inputs); status != 0) {
    return status;
  }
  const EncodeSettings& settings = options.encoder.settings;
  // Threads one encode may use besides the files running beside it: the
  // batch's share of -j per file.
  const int32_t threads = std::max(1, options.output.jobs / static_cast<int>(options.inputs.size()));
  const std::shared_ptr<const Encoder> encoder = mode->make(settings);
  const std::vector<OutputTarget> targets =
      plan_outputs(options.inputs, options.output.output, options.output.folder, ".pcm",
                   options.report ? CompanionOutput(report_picture_path) : nullptr);
  // The report states the decoder model a best-mode file was made for.
  const std::optional<models::DecoderModel> encoded_for =
      options.encoder.mode == kBestModeName ? settings.best.model : models::DecoderModel::kChip;

  std::vector<BatchJob> jobs;
  for (size_t i = 0; i < options.inputs.size(); ++i) {
    const std::string& input = options.inputs[i];
    const OutputTarget& target = targets[i];
    jobs.push_back({input, input_weight(input), [&, encoder, threads] {
                      if (!target.conflict.empty()) throw soundio::FileError(input, target.conflict);
                      // Opened first: a destination that cannot be written is
                      // refused before the work is done.
                      soundio::OutputFile out(target.output, {options.output.force, input});
                      SourceOptions source_options{options.encoder.channel, options.encoder.input_rate,
                                                   options.encoder.keep_truncated, {}, threads};
                      if (JobProgress* progress = current_job_progress()) {
                        source_options.progress = [progress](int64_t read, int64_t declared, int32_t rate) {
                          progress->update(read, declared, rate);
                        };
                      }
                      if (!options.report) {
                        // A mode that streams writes as it goes; the source is never held whole.
                        const std::optional<double> seconds = encoder->encode_streaming(
                            input, source_options,
                            [&](std::span<const uint8_t> bytes) { write_codes(out, bytes, options.nibble_order); });
                        if (seconds) {
                          out.commit();
                          return JobOutcome{*seconds, {}};
                        }
                      }
                      std::optional<EncodeReport> report;
                      if (options.report) report.emplace(target.output, soundio::OutputRules{options.output.force, input});
                      const Source source = load_source(input, source_options);
                      const std::vector<uint8_t> bytes = encoder->encode(source);
                      write_codes(out, bytes, options.nibble_order);
                      out.commit();
                      if (report) report->write(source, bytes, options.encoder.settings.rate, encoded_for);
                      return JobOutcome{source.seconds(), {}};
                    }});
  }
  return run_batch(std::move(jobs), {options.output.jobs, options.output.quiet, "converted"}).exit_status();
}

}  // namespace

Command add_encode_command(CLI::App& program) {
  auto options = std::make_shared<EncodeCommandOptions>();
  CLI::App* command = program.add_subcommand(kEncodeName, "Convert sound files to MSM6258 ADPCM (.pcm)");
  command
      ->add_option("inputs", options->inputs,
                   "Sound files (WAVE, AIFF, FLAC, Ogg, MP3, ...: any channels, any rate) or "
                   ".pcm/.adp/.adpcm ADPCM files; - for a sound file on standard input")
      ->type_name("IN")
      ->required();
  add_encoder_options(*command, options->encoder);
  add_nibble_order_option(*command, options->nibble_order, "writes");
  add_output_options(*command, options->output, "ADPCM file");
  command->add_flag("--report", options->report, "Also draw NAME.report.png beside each output (see 'voxkiln help report')");
  command->footer(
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
      "  voxkiln encode voice.wav                      voice.pcm at 15625 Hz\n"
      "  voxkiln encode drums/*.flac -d pcm -r 7813    a folder at 7813 Hz\n"
      "  voxkiln encode song.wav -o song.pcm --normalize\n"
      "  voxkiln encode voice.wav --shape              noise pushed above 3.75 kHz\n"
      "  voxkiln encode kick.wav --model clamp10       for players with a 10-bit accumulator\n"
      "  voxkiln encode voice.wav --mode seed          the bytes voxkilnwin writes");
  return {command, [options] { return run_encode(*options); }};
}

}  // namespace voxkiln::cli
