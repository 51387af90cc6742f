// voxkiln decode IN.pcm... [-o OUT | -d DIR]: what the chip (or another
// decoder model) plays, as a sound file to listen to, at full level.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "best/hq_resampler.h"
#include "cli/option_checks.h"
#include "codec/adpcm.h"
#include "cli/batch/batch.h"
#include "cli/encoders/chip_options.h"
#include "cli/encoders/chip_output.h"
#include "codec/chip_rates.h"
#include "cli/commands.h"
#include "cli/pdx/pdx_files.h"
#include "cli/encoders/encode_options.h"
#include "level/level.h"
#include "models/decoder_model.h"
#include "soundio/byte_reader.h"
#include "soundio/adpcm_file.h"
#include "soundio/file_kind.h"
#include "soundio/output_file.h"
#include "soundio/sound_writer.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

// Divisor that takes 16-bit samples to floats of full scale 1.0: -32768 becomes -1.0 and 16384
// becomes 0.5.
constexpr double kFullScale16 = 32768.0;

// The options as the parser leaves them. CLI11 writes into these fields through references bound
// in add_decode_command; prepare_decode then works on a copy, which apply_chip may change for
// another chip.
struct DecodeCommandOptions {
  int32_t rate = kDefaultChipRate;
  int32_t resample = 0;  // 0: none
  // Used when the output is named after its input or goes to standard output; with -o FILE the
  // extension replaces it.
  std::string format = "wav";
  std::string model{models::model_name(models::DecoderModel::kChip)};
  NibbleOrder nibble_order = NibbleOrder::kLowFirst;
  std::optional<int32_t> start;  // the accumulator's start: the model's own when unset
  ChipOptions chip;
  // Kept for its count(), which tells a typed -r from the default: the value in rate alone looks
  // the same either way.
  const CLI::Option* rate_option = nullptr;
  const CLI::Option* nibble_option = nullptr;
};

// Another chip than the MSM6258 sets the decoder, the nibble order and the
// rate (-r picks the nearest the chip plays).
std::string apply_chip(DecodeCommandOptions& options) {
  // The rate goes to resolve_chip only when the user typed it; the default belongs to the MSM6258
  // and must not pass for a wish about another chip.
  const bool rate_given = options.rate_option->count() > 0;
  ChipChoice choice;
  if (std::string problem = resolve_chip(options.chip, rate_given ? std::optional(options.rate) : std::nullopt, choice);
      !problem.empty()) {
    return problem;
  }
  // For the MSM6258 the options stay as typed, so --model, --nibble-order and -r keep their
  // effect.
  if (choice.chip == chips::Chip::kMsm6258) return {};
  const std::string name(choice.row().name);
  // Compares the value, not whether the option was typed: --model with the default name passes,
  // since it asks for nothing else.
  if (options.model != models::model_name(models::DecoderModel::kChip)) {
    return "--model chooses among the MSM6258's players; the " + name + " has its own decoder";
  }
  if (options.nibble_option->count() > 0) return "--nibble-order: --chip " + name + " sets it";
  // The decoder travels on as a name, so prepare_decode parses it like a typed --model and the
  // output's extension shows it.
  options.model = models::model_name(choice.row().decoder);
  options.nibble_order = choice.row().nibble_order;
  options.rate = choice.timing.hz();
  return {};
}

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
    // Rethrown as a FileError, the failure a file's work may throw, so that it names the input it
    // belongs to.
    throw soundio::FileError(input, std::string("cannot resample: ") + error.what());
  }
}

// A regular file decoded to a WAVE file at its own rate, in pieces: its size
// gives the header before any sample, so memory stays a piece's whatever its
// length.
JobOutcome decode_streaming(const DecodeCommandOptions& options, models::DecoderModel model,
                            models::ModelState state, const std::string& input, soundio::AdpcmStream& stream,
                            soundio::OutputFile& out) {
  // A byte holds two 4-bit codes and a code decodes to one sample: 15625 bytes give 31250 samples.
  const int64_t samples = 2 * stream.file_size();
  out.write(soundio::wave_header(samples, options.rate, out.destination()));
  // The three buffers live outside the loop so that their memory is used again from piece to
  // piece.
  std::vector<uint8_t> piece;
  std::vector<int16_t> decoded;
  std::vector<uint8_t> bytes;
  while (stream.read(piece)) {
    // Must come before decoding: the two codes of a byte are successive samples, and each changes
    // the state the next one starts from.
    convert_nibble_order(piece, options.nibble_order);
    // Emptied for each piece, so that the bytes written below are this piece's alone; state is
    // what carries over between pieces.
    decoded.clear();
    models::decode_to_samples(model, piece, state, decoded);
    bytes.resize(2 * decoded.size());
    for (size_t i = 0; i < decoded.size(); ++i) {
      // WAVE data is little-endian, low byte first, whatever the machine's own order: -2 (0xFFFE)
      // is written as FE FF.
      bytes[2 * i] = static_cast<uint8_t>(decoded[i]);
      bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(decoded[i]) >> 8);
    }
    out.write(bytes);
  }
  // The header already states a length taken from the file's size. If the file grew or shrank
  // meanwhile, that length is wrong, so this throws before commit().
  if (stream.bytes_read() != stream.file_size()) {
    throw soundio::FileError(input, "changed size while it was read");
  }
  out.commit();
  // The length in seconds at the ADPCM's rate: 31250 samples at 15625 Hz count as 2.0 s.
  return JobOutcome{static_cast<double>(samples) / options.rate, {}};
}

// One ADPCM file decoded, and taken to --resample's rate when it asks.
JobOutcome decode_one(const DecodeCommandOptions& options, soundio::SoundContainer container,
                      models::DecoderModel model, const models::ModelState& start, const FileTask& task) {
  // Standard input skips this test and is taken as ADPCM. For other inputs the kind is checked
  // before the output is opened.
  if (task.input != "-" && soundio::input_kind(task.input) != soundio::InputKind::kAdpcm) {
    const std::string hint = pdx_command_hint(task.input);
    throw soundio::FileError(task.input, "is no ADPCM file: decode reads .pcm, .adp and .adpcm files" +
                                             (hint.empty() ? "" : "; " + hint));
  }
  // Opened before anything is decoded, so that a destination that is refused costs no work. An
  // exception further down leaves it uncommitted.
  soundio::OutputFile out(task.output, {task.force, task.input});
  soundio::AdpcmStream stream(task.input);
  const int32_t out_rate = options.resample > 0 ? options.resample : options.rate;
  // Streaming needs the sample count before the first sample, so it takes a WAVE output, an
  // unchanged rate and a known size above zero. Everything else, an empty file included, goes
  // through the whole-file path below.
  if (container == soundio::SoundContainer::kWav && out_rate == options.rate && stream.file_size() > 0) {
    return decode_streaming(options, model, start, task.input, stream, out);
  }
  std::vector<uint8_t> bytes;
  // The pieces are gathered whole here, so memory grows with the file's length.
  for (std::vector<uint8_t> piece; stream.read(piece);) bytes.insert(bytes.end(), piece.begin(), piece.end());
  convert_nibble_order(bytes, options.nibble_order);
  if (bytes.empty()) throw soundio::FileError(task.input, "holds no samples; nothing to decode");
  std::vector<int16_t> samples = chip_output(bytes, model, start);
  // Taken before resampling, while the sample count still belongs to options.rate. After a change
  // from 15625 to 48000 Hz the count would give about three times the true length.
  const double seconds = static_cast<double>(samples.size()) / options.rate;
  if (out_rate != options.rate) samples = resampled(samples, options.rate, out_rate, task.input);
  out.write(soundio::render_sound(samples, out_rate, container, task.output));
  out.commit();
  return JobOutcome{seconds, {}};
}

// Settles the options in the order they depend on each other: chip, container, model, start. A
// problem returns its text before work is filled in; otherwise work.one gets everything it needs
// by value.
std::string prepare_decode(const DecodeCommandOptions& given, const FileArguments& arguments, FileWork& work) {
  // A copy, because apply_chip changes it. It is shared so that the work, which runs after this
  // function has returned, keeps it alive.
  auto resolved = std::make_shared<DecodeCommandOptions>(given);
  const DecodeCommandOptions& options = *resolved;
  // Comes first, since another chip replaces the model name, the nibble order and the rate that
  // the steps below and the work read.
  if (std::string problem = apply_chip(*resolved); !problem.empty()) return problem;
  std::optional<soundio::SoundContainer> container = soundio::container_by_name(options.format);
  const std::string& output = arguments.output.output;
  // A named output's extension wins over --format; "-" has no extension, so --format stands for
  // it.
  if (!output.empty() && output != "-") {
    container = soundio::container_for_path(output);
    if (!container) return "--output: " + output + " names no sound file format: name it .wav, .flac or .aiff";
  }
  const std::optional<models::DecoderModel> model = models::parse_model(options.model);
  if (!model) return "--model: no decoder model " + options.model;
  models::ModelState start = models::start_state(*model);
  if (options.start) {
    // The parser checked --start against the 12-bit accumulator's range. The limits of the chosen
    // model may differ, as with clamp10's 10 bits, so they are checked here, once the model is
    // settled.
    const models::ModelLimits limits = models::held_limits(*model);
    if (*options.start < limits.min || *options.start > limits.max) {
      return "--start: " + std::to_string(*options.start) + " lies outside the " + options.model +
             " model's accumulator range";
    }
    // Replaces the accumulator alone; the rest of the state stays as the model's own start.
    start.accumulator = *options.start;
  }
  // NAME.MODEL.wav: never the name of the sound file NAME.pcm was likely made
  // from (NAME.wav), which -f would otherwise replace.
  work.extension = "." + options.model + std::string(soundio::container_extension(*container));
  // start is captured by value and decode_streaming takes its own copy, so every file begins from
  // the same state and files running side by side do not disturb each other.
  work.one = [resolved, container = *container, model = *model, start](const FileTask& task) {
    return decode_one(*resolved, container, model, start, task);
  };
  return {};
}

}  // namespace

// Binds the options to a shared struct. CLI11 keeps references to its fields until parsing, long
// after this function returns; the Prepare callback holds the shared_ptr that keeps them valid.
Command add_decode_command(CLI::App& command) {
  auto options = std::make_shared<DecodeCommandOptions>();
  add_nibble_order_option(command, options->nibble_order, "reads");
  command.add_option("-r,--rate", options->rate, "The ADPCM's rate in Hz")
      ->type_name("HZ")
      ->capture_default_str()
      ->transform(rate_in_hz(kMinRate, kMaxRate));
  // No default is shown in the help: 0 means no resampling and lies outside what the transform
  // accepts from the user.
  command.add_option("--resample", options->resample,
                   "Write the sound at this rate instead (44100 or 48000 for players that refuse odd "
                   "rates), converted with libsoxr at its very-high-quality setting")
      ->type_name("HZ")
      ->transform(rate_in_hz(kMinRate, kMaxRate));
  command.add_option("--format", options->format,
                   "Format of outputs named by their input or written to standard output: wav, flac or aiff (-o FILE: its extension decides)")
      ->type_name("FORMAT")
      ->capture_default_str()
      ->check(one_of({"wav", "flac", "aiff"}, "a format"));
  command.add_option("--model", options->model, "Decoder to play the file as: " + decoder_models_listed(true))
      ->type_name("MODEL")
      ->capture_default_str()
      ->check(one_of(decoder_model_names(), "a decoder model"));
  command.add_option("--start", options->start,
                   "The accumulator's value before the first code: the model's players' own by default "
                   "(0, or -2 for clamp10 and unclamped, as the emulator and pdx2wav start)")
      ->type_name("N")
      ->check(whole_number(kAccumulatorMin, kAccumulatorMax));
  add_chip_options(command, options->chip, "was made for");
  // Looked up after the options were added, because get_option throws for a name the subcommand
  // does not have.
  options->rate_option = command.get_option("--rate");
  options->nibble_option = command.get_option("--nibble-order");
  command.footer(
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
  return {&command, Command::Prepare([options](const FileArguments& arguments, FileWork& work) {
            return prepare_decode(*options, arguments, work);
          })};
}

}  // namespace voxkiln::cli
