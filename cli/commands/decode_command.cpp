// voxkiln decode IN.pcm... [-o OUT | -d DIR]: what the chip (or another
// decoder model) plays, as a sound file to listen to, at full level.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "best/hq_resampler.h"
#include "cli/option_checks.h"
#include "cli/batch/batch.h"
#include "cli/encoders/chip_output.h"
#include "codec/chip_rates.h"
#include "cli/commands.h"
#include "cli/encoders/encode_options.h"
#include "cli/batch/input_weight.h"
#include "level/level.h"
#include "cli/batch/output_options.h"
#include "cli/batch/output_paths.h"
#include "models/decoder_model.h"
#include "soundio/byte_reader.h"
#include "soundio/adpcm_file.h"
#include "soundio/file_kind.h"
#include "soundio/output_file.h"
#include "soundio/sound_writer.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

constexpr const char* kDecodeName = "decode";
constexpr double kFullScale16 = 32768.0;

struct DecodeCommandOptions {
  std::vector<std::string> inputs;
  int32_t rate = kDefaultChipRate;
  int32_t resample = 0;  // 0: none
  std::string format = "wav";
  std::string model = "chip";
  std::optional<int32_t> start;  // the model's own when unset
  OutputOptions output;
};

// The chip's output taken to another rate by the high-quality converter and
// rounded back to 16 bits.
std::vector<int16_t> resampled(const std::vector<int16_t>& samples, int32_t rate, int32_t new_rate,
                               const std::string& input) {
  std::vector<float> in(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) in[i] = static_cast<float>(samples[i] / kFullScale16);
  try {
    const std::vector<float> out = best::resample_hq(in, rate, new_rate);
    return level::float_to_16_bits(out, 1.0);
  } catch (const best::ResamplerError& error) {
    throw soundio::FileError(input, std::string("cannot resample: ") + error.what());
  }
}

int run_decode(DecodeCommandOptions& options) {
  options.inputs = distinct_inputs(options.inputs);
  std::optional<soundio::SoundContainer> container = soundio::container_by_name(options.format);
  if (!options.output.output.empty() && options.output.output != "-") {
    container = soundio::container_for_path(options.output.output);
    if (!container) {
      return usage_error(kDecodeName, "--output: " + options.output.output + " names no sound file format: name it .wav, .flac or .aiff");
    }
  }
  if (const int status = check_output_options(kDecodeName, options.output, options.inputs); status != 0) {
    return status;
  }
  const std::optional<models::DecoderModel> model = models::parse_model(options.model);
  if (!model) return usage_error(kDecodeName, "--model: no decoder model " + options.model);
  models::ModelState start = models::start_state(*model);
  if (options.start) {
    const models::ModelLimits limits = models::held_limits(*model);
    if (*options.start < limits.min || *options.start > limits.max) {
      return usage_error(kDecodeName, "--start: " + std::to_string(*options.start) + " lies outside the " +
                                          options.model + " model's accumulator range");
    }
    start.accumulator = *options.start;
  }
  // NAME.MODEL.wav: never the name of the sound file NAME.pcm was likely made
  // from (NAME.wav), which -f would otherwise replace.
  const std::vector<OutputTarget> targets =
      plan_outputs(options.inputs, options.output.output, options.output.folder,
                   "." + options.model + std::string(soundio::container_extension(*container)));
  const int32_t out_rate = options.resample > 0 ? options.resample : options.rate;

  std::vector<BatchJob> jobs;
  for (size_t i = 0; i < options.inputs.size(); ++i) {
    const std::string& input = options.inputs[i];
    const OutputTarget& target = targets[i];
    jobs.push_back({input, input_weight(input), [&, container, out_rate, model, start] {
                      if (!target.conflict.empty()) throw soundio::FileError(input, target.conflict);
                      if (input != "-" && soundio::input_kind(input) != soundio::InputKind::kAdpcm) {
                        throw soundio::FileError(input, "is no ADPCM file: decode reads .pcm, .adp and .adpcm files");
                      }
                      soundio::OutputFile out(target.output, {options.output.force, input});
                      const std::vector<uint8_t> bytes = soundio::read_adpcm(input);
                      if (bytes.empty()) throw soundio::FileError(input, "holds no samples; nothing to decode");
                      std::vector<int16_t> samples = chip_output(bytes, *model, start);
                      const double seconds = static_cast<double>(samples.size()) / options.rate;
                      if (out_rate != options.rate) samples = resampled(samples, options.rate, out_rate, input);
                      out.write(soundio::render_sound(samples, out_rate, *container, target.output));
                      out.commit();
                      return JobOutcome{seconds, {}};
                    }});
  }
  return run_batch(std::move(jobs), {options.output.jobs, options.output.quiet, "decoded"}).exit_status();
}

}  // namespace

Command add_decode_command(CLI::App& program) {
  auto options = std::make_shared<DecodeCommandOptions>();
  CLI::App* command =
      program.add_subcommand(kDecodeName, "Turn MSM6258 ADPCM into a sound file: what the chip will play");
  command->add_option("inputs", options->inputs, "ADPCM files (.pcm, .adp, .adpcm; - for standard input)")
      ->type_name("IN")
      ->required();
  command->add_option("-r,--rate", options->rate, "The ADPCM's rate in Hz")
      ->type_name("HZ")
      ->capture_default_str()
      ->check(whole_number(kMinRate, kMaxRate, "Hz"));
  command
      ->add_option("--resample", options->resample,
                   "Write the sound at this rate instead (44100 or 48000 for players that refuse odd "
                   "rates), converted with libsoxr at its very-high-quality setting")
      ->type_name("HZ")
      ->check(whole_number(kMinRate, kMaxRate, "Hz"));
  command
      ->add_option("--format", options->format,
                   "Format of outputs named by their input or written to standard output: wav, flac or aiff (-o FILE: its extension decides)")
      ->type_name("FORMAT")
      ->capture_default_str()
      ->check(one_of({"wav", "flac", "aiff"}, "a format"));
  command
      ->add_option("--model", options->model,
                   "Decoder to play the file as, from where its players start: " + decoder_model_list())
      ->type_name("MODEL")
      ->capture_default_str()
      ->check(one_of(decoder_model_names(), "a decoder model"));
  command
      ->add_option("--start", options->start,
                   "The accumulator's value before the first code: the model's players' own by default "
                   "(0, or -2 for clamp10 and unclamped, as the emulator and pdx2wav start)")
      ->type_name("N")
      ->check(whole_number(kAccumulatorMin, kAccumulatorMax));
  add_output_options(*command, options->output, "sound file (.wav, .flac, .aiff)");
  command->footer(
      "The output holds the decoder's accumulator at full level, one channel: the chip's\n"
      "12 bits as the top 12 of 16 (clamp10's 10 bits and mdx's 11 likewise; x68sound after\n"
      "its DC blocker), so a full-scale source decodes to full scale. Each output is NAME.MODEL.wav beside its input (voice.pcm:\n"
      "voice.chip.wav), never the sound file NAME.pcm was likely made from.\n\n"
      "Examples:\n"
      "  voxkiln decode voice.pcm                        voice.chip.wav at 15625 Hz\n"
      "  voxkiln decode voice.pcm --model unclamped      voice.unclamped.wav: a player with no clamp\n"
      "  voxkiln decode voice.pcm -o voice.flac --resample 48000\n"
      "  voxkiln decode pcm/*.pcm -d listen -r 7813\n"
      "  voxkiln decode voice.pcm -o - | play -t wav -  to a player, through a pipe");
  return {command, [options] { return run_decode(*options); }};
}

}  // namespace voxkiln::cli
