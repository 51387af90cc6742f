// voxkiln report SOURCE ADPCM [-r HZ] [-o REPORT.png] [--json]
#include "cli/commands/report_command.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/batch/batch.h"
#include "codec/chip_rates.h"
#include "cli/encoders/encode_options.h"
#include "cli/option_checks.h"
#include "codec/adpcm.h"
#include "cli/batch/input_weight.h"
#include "cli/batch/output_options.h"
#include "report/analysis.h"
#include "report/json.h"
#include "report/picture.h"
#include "report/table.h"
#include "soundio/adpcm_file.h"
#include "soundio/file_identity.h"
#include "soundio/file_kind.h"
#include "soundio/posix_file.h"
#include "soundio/sound_reader.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

// Passed to usage_error so that its messages name the subcommand they belong to.
constexpr const char* kReportName = "report";

// The parser fills these fields through references bound in add_report_command, and run_report
// reads them afterwards. The initial values are what a run uses when the option is absent.
struct ReportCommandOptions {
  std::string source;
  std::string adpcm;
  int32_t rate = kDefaultChipRate;
  int32_t input_rate = kDefaultChipRate;  // of a .pcm/.adp/.adpcm source
  // 0 is what remains without --channel and stands for the mean of all channels; the option itself
  // takes 1 to 1024.
  int32_t channel = 0;
  std::string picture;                    // -o
  std::string size = "1600x1000";
  std::string model;                      // the model the file was encoded for, if known
  bool json = false;
  bool force = false;
  bool keep_truncated = false;            // measure against what a truncated SOURCE holds
  // The rate alone cannot tell an explicit -r equal to the default from no -r, and choose_rate
  // treats the two differently: on a mismatch one is refused, the other replaced.
  bool rate_given = false;                // -r on the command line
  NibbleOrder nibble_order = NibbleOrder::kLowFirst;
};

// The rate the ADPCM is measured at. An ADPCM file whose length does not fit
// the source at the rate given, but fits at one of the chip's other rates,
// was most likely made at that one: without -r it is measured there, with a
// note; with -r it is refused, naming the rate that fits (-26 dB at the
// wrong rate helps nobody).
struct ChosenRate {
  int32_t rate = kDefaultChipRate;
  // Empty when the requested rate is kept; run_report then adds nothing to the report's notes.
  std::string note;
};

// Works from durations, with two samples to a byte. For example, 39063 bytes are 78126 samples:
// 5.0 s at 15625 Hz but 10.0 s at 7813 Hz, so a source of 10 s points to the second rate.
ChosenRate choose_rate(const ReportCommandOptions& options, double source_seconds, int64_t adpcm_bytes) {
  ChosenRate chosen{options.rate, {}};
  const auto adpcm_seconds = [adpcm_bytes](int32_t rate) { return 2.0 * static_cast<double>(adpcm_bytes) / rate; };
  // Without bytes there is no length to compare. Agreement at the requested rate settles the
  // matter before another rate is looked at, even if one would fit too.
  if (adpcm_bytes == 0 || report::lengths_agree(source_seconds, adpcm_seconds(options.rate))) return chosen;
  // Rates are tried in table order and the first that agrees wins. If none does, the requested
  // rate stays without a note, so a pair of really different lengths is still measured.
  for (const int32_t rate : kChipRates) {
    if (rate == options.rate || !report::lengths_agree(source_seconds, adpcm_seconds(rate))) continue;
    char text[256];
    if (options.rate_given) {
      std::snprintf(text, sizeof text,
                    "lasts %.2f s at %d Hz but the source %.2f s; at %d Hz it lasts as long as the source: "
                    "give -r %d",
                    adpcm_seconds(options.rate), options.rate, source_seconds, rate, rate);
      throw soundio::FileError(options.adpcm, text);
    }
    std::snprintf(text, sizeof text,
                  "measured at %d Hz, where the ADPCM lasts as long as the source (at %d Hz it would last "
                  "%.2f s against %.2f s); give -r to choose the rate",
                  rate, options.rate, adpcm_seconds(options.rate), source_seconds);
    chosen = {rate, text};
    break;
  }
  return chosen;
}

// The source's rate may be raised at most settings::kMaxRateRatio times, as
// encode allows: beyond that the copy at the ADPCM's rate grows without a
// bound.
void check_rate_ratio(const std::string& path, int32_t source_rate, int32_t rate) {
  const std::string problem = settings::rate_ratio_problem(source_rate, rate);
  // An empty text means that the ratio is allowed; any other text becomes the error reported for
  // path.
  if (!problem.empty()) throw soundio::FileError(path, problem);
}

// The check above from a sound file's header, before its samples are read:
// a small file that claims 1 Hz may hold hundreds of millions of frames. The
// rate measured at is not known yet; the slowest chip rate is the least
// that will be asked of the source.
void check_source_header(const ReportCommandOptions& options) {
  if (soundio::input_kind(options.source) != soundio::InputKind::kSound) return;
  soundio::SoundReadOptions read;
  read.keep_truncated = options.keep_truncated;
  // Opened for its header alone and closed on return, as load_source later takes the source by its
  // path again. keep_truncated is passed on so that this opening follows the same rule as the full
  // read.
  const soundio::SoundStream header(options.source, read);
  // With -r the rate is fixed. Without it choose_rate may still move to another chip rate, so the
  // test takes the lower of the default and the last entry of kChipRates, which therefore has to
  // stay the slowest.
  const int32_t least = options.rate_given ? options.rate : std::min(options.rate, kChipRates.back());
  if (!settings::ratio_allowed(header.info().rate, least)) {
    // options.rate is at least as high as least, so a rise too steep for least is too steep here
    // as well, and the message quotes the requested rate instead of the fallback.
    check_rate_ratio(options.source, header.info().rate, options.rate);
  }
}

// Shared by the report command and EncodeReport. Both kinds of source are brought to float levels
// and handed to report::analyse as views, without a copy of the samples. A refused rate ratio is
// reported under the source's name, a failed analysis under the ADPCM's.
report::Analysis analyse_pair(const Source& source, std::span<const uint8_t> adpcm, int32_t rate,
                              std::optional<models::DecoderModel> encoded_for,
                              const std::string& adpcm_name,
                              std::optional<report::PictureOptions> picture) {
  // input.source may view this vector, so it has to live until analyse returns. For a sound source
  // it stays empty and the source's own samples are viewed.
  std::vector<float> played;
  // An ADPCM source as the chip plays it, on the report's scale.
  if (source.kind == SourceKind::kAdpcm) played = report::decoded_levels(models::DecoderModel::kChip, source.adpcm);
  report::ReportInput input;
  input.source = source.kind == SourceKind::kSound ? std::span<const float>(source.samples)
                                                    : std::span<const float>(played);
  input.source_rate = source.rate;
  input.adpcm = adpcm;
  input.adpcm_rate = rate;
  input.encoded_for = encoded_for;
  input.source_name = source.path;
  input.adpcm_name = adpcm_name;
  // Needed although check_source_header ran: that one skips sources that are not sound files and
  // tests the lowest possible rate, not the one finally chosen. EncodeReport does not pass through
  // it at all.
  check_rate_ratio(source.path, source.rate, rate);
  try {
    // The shape has to be known before the analysis runs. Both callers give the same size here and
    // to write_picture, so the figures are gathered for the picture that is drawn.
    if (picture) input.picture = report::picture_shape(*picture);
    return report::analyse(input);
  } catch (const report::ReportError& error) {
    throw soundio::FileError(adpcm_name, error.what());
  } catch (const std::bad_alloc&) {
    throw soundio::FileError(adpcm_name, "not enough memory to measure it against " + source.path);
  }
}

// "WIDTHxHEIGHT" within the picture's limits.
std::optional<report::PictureOptions> parse_size(const std::string& text) {
  int width = 0;
  int height = 0;
  char tail = 0;
  // The trailing %c catches leftovers: "1600x1000" converts two fields and goes on to the limits,
  // while "1600x1000px" converts three and "1600" one, and both are refused.
  if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &tail) != 2) return std::nullopt;
  if (width < report::kMinPictureWidth || height < report::kMinPictureHeight ||
      width > report::kMaxPictureSide || height > report::kMaxPictureSide) {
    return std::nullopt;
  }
  return report::PictureOptions{width, height};
}

// The PNG is complete in memory before the first byte goes to out, so a failed render writes
// nothing. The commit comes last because it moves the picture into place.
void write_picture(soundio::OutputFile& out, const report::Analysis& analysis,
                   const report::PictureOptions& size) {
  std::vector<uint8_t> png;
  try {
    png = report::render_png(analysis, size);
  } catch (const report::ReportError& error) {
    throw soundio::FileError(out.destination(), error.what());
  }
  out.write(png);
  out.commit();
}

int run_report(const ReportCommandOptions& options) {
  // Parsed even without -o, so a wrong --size is a usage error before the job is built.
  const std::optional<report::PictureOptions> size = parse_size(options.size);
  if (!size) {
    return usage_error(kReportName, "--size: " + options.size + " is not a picture size: give WIDTHxHEIGHT from " +
                                  std::to_string(report::kMinPictureWidth) + "x" +
                                  std::to_string(report::kMinPictureHeight) + " to " +
                                  std::to_string(report::kMaxPictureSide) + "x" +
                                  std::to_string(report::kMaxPictureSide));
  }
  if (options.source == soundio::kStandardStream && options.adpcm == soundio::kStandardStream) {
    return usage_error(kReportName, "SOURCE and ADPCM cannot both be standard input (-): it can be read only once");
  }
  std::optional<models::DecoderModel> encoded_for;
  // The option's check has already limited the text to known model names. Without --model the
  // value stays empty and the analysis gets no model.
  if (!options.model.empty()) encoded_for = models::parse_model(options.model);

  // The lambda holds options, size and encoded_for by reference, so it has to be finished when
  // run_report returns; a job kept for longer would read dead locals.
  BatchJob job{options.adpcm, input_weight(options.source) + input_weight(options.adpcm), [&] {
                 // Decided from the file name. It catches swapped arguments such as "report
                 // voice.pcm voice.mp3", where the MP3's bytes would otherwise be decoded as if
                 // they were ADPCM.
                 if (soundio::container_for_path(options.adpcm) ||
                     soundio::lower_extension(options.adpcm) == ".ogg" ||
                     soundio::lower_extension(options.adpcm) == ".opus" ||
                     soundio::lower_extension(options.adpcm) == ".mp3") {
                   throw soundio::FileError(options.adpcm, "is a sound file, not ADPCM: give SOURCE first, "
                                                           "then the .pcm made from it");
                 }
                 // Opened first: a picture that may not be written is
                 // refused before the work is done.
                 std::optional<soundio::OutputFile> picture;
                 if (!options.picture.empty()) {
                   // Neither input may be the picture: the rules guard the
                   // source, the check here the ADPCM.
                   if (soundio::same_file(options.picture, options.adpcm)) {
                     throw soundio::FileError(options.picture, "is the ADPCM file; name the picture REPORT.png");
                   }
                   picture.emplace(options.picture, soundio::OutputRules{options.force, options.source});
                 }
                 std::vector<uint8_t> adpcm = soundio::read_adpcm(options.adpcm);
                 // Converted in place before anything is decoded, because neither analyse_pair nor
                 // the report input carries a nibble order.
                 convert_nibble_order(adpcm, options.nibble_order);
                 if (adpcm.empty()) throw soundio::FileError(options.adpcm, "is empty: there is nothing to measure");
                 check_source_header(options);
                 Source source;
                 // Running out of memory here is reported under SOURCE's name; analyse_pair does
                 // the same for the measuring under the ADPCM's.
                 try {
                   source = load_source(options.source, {options.channel, options.input_rate, options.keep_truncated, {}, 1});
                 } catch (const std::bad_alloc&) {
                   throw soundio::FileError(options.source, "not enough memory to read it");
                 }
                 // Has to follow the loading, as the source's duration decides the rate.
                 const ChosenRate rate = choose_rate(options, source.seconds(), static_cast<int64_t>(adpcm.size()));
                 report::Analysis analysis =
                     analyse_pair(source, adpcm, rate.rate, encoded_for, options.adpcm,
                                  picture ? std::optional<report::PictureOptions>(*size) : std::nullopt);
                 // Put first among the notes, and before the picture is drawn, so that the table,
                 // the JSON and the picture all come from a report that holds it.
                 if (!rate.note.empty()) analysis.report.notes.insert(analysis.report.notes.begin(), rate.note);
                 // Committed before the outcome is returned: if drawing or writing fails, the
                 // exception leaves the job and no table or JSON is handed over.
                 if (picture) write_picture(*picture, analysis, *size);
                 return JobOutcome{analysis.report.adpcm_seconds(),
                                   options.json ? report::format_json(analysis.report)
                                                : report::format_table(analysis.report)};
               }};
  std::vector<BatchJob> jobs;
  jobs.push_back(std::move(job));
  return run_batch(std::move(jobs), {1, true, "reported"}).exit_status();
}

}  // namespace

// A dot counts as the start of an extension if it lies in the last path component and does not
// open it: "out/voice.pcm" gives "out/voice.report.png", "a.b/voice" gives "a.b/voice.report.png",
// and "out/.pcm" keeps its name and gives "out/.pcm.report.png".
std::string report_picture_path(const std::string& adpcm_path) {
  const size_t slash = adpcm_path.find_last_of('/');
  const size_t dot = adpcm_path.find_last_of('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_extension ? adpcm_path.substr(0, dot) : adpcm_path) + ".report.png";
}

EncodeReport::EncodeReport(const std::string& adpcm_path, const soundio::OutputRules& rules)
    : adpcm_path_(adpcm_path), picture_(report_picture_path(adpcm_path), rules) {}

// The rate is taken as given, without choose_rate, since the caller made the ADPCM at a rate it
// knows.
void EncodeReport::write(const Source& source, std::span<const uint8_t> adpcm, int32_t rate,
                         std::optional<models::DecoderModel> encoded_for) {
  const report::Analysis analysis =
      analyse_pair(source, adpcm, rate, encoded_for, adpcm_path_, report::PictureOptions{});
  // The empty braces are the same default PictureOptions that analyse_pair received; change the
  // two together, or the analysis is shaped for another picture than the one drawn.
  write_picture(picture_, analysis, {});
}

// CLI11 keeps references to the option fields and writes them during parsing, after this function
// has returned. The options are therefore shared: the returned action holds a copy of the pointer
// and keeps them alive until the command has run.
Command add_report_command(CLI::App& report) {
  auto options = std::make_shared<ReportCommandOptions>();
  CLI::App* command = &report;
  command->add_option("source", options->source, "The sound file the ADPCM was made from")
      ->type_name("SOURCE")
      ->required();
  command->add_option("adpcm", options->adpcm, "The ADPCM file (.pcm, .adp, .adpcm)")->type_name("ADPCM")->required();
  // The each callback runs when -r is present on the command line, which is how rate_given is set;
  // a default value leaves it false.
  command->add_option("-r,--rate", options->rate,
                      "The ADPCM's rate in Hz; when it is not given and the ADPCM's length does not fit "
                      "the source's at 15625 Hz, the chip's rate where it fits")
      ->type_name("HZ")
      ->each([options](const std::string&) { options->rate_given = true; })
      ->capture_default_str()
      ->transform(rate_in_hz(kMinRate, kMaxRate));
  command->add_option("-o,--output", options->picture, "Also draw the report as this PNG picture")
      ->type_name("REPORT.png");
  command->add_option("--size", options->size, "The picture's size in pixels")
      ->type_name("WxH")
      ->capture_default_str();
  command->add_flag("--json", options->json, "Print the figures as JSON instead of the table");
  add_nibble_order_option(*command, options->nibble_order, "reads");
  command
      ->add_option("--model", options->model,
                   "The decoder model the file was encoded for, when known: " + decoder_models_listed(false))
      ->type_name("MODEL")
      ->check(one_of(decoder_model_names(), "a decoder model"));
  command->add_option("--channel", options->channel, "Compare with this channel of SOURCE (from 1); default: the mean of all")
      ->type_name("N")
      ->check(whole_number(1, 1024));
  command->add_option("--input-rate", options->input_rate, "The rate of a .pcm/.adp/.adpcm SOURCE in Hz")
      ->type_name("HZ")
      ->capture_default_str()
      ->transform(rate_in_hz(kMinRate, kMaxRate));
  command->add_flag("--keep-truncated", options->keep_truncated,
                    "Measure against what a truncated SOURCE holds instead of refusing it, as encode "
                    "--keep-truncated converts it");
  command->add_flag("-f,--force", options->force, "Replace the picture if it exists already; with -o -, write it to a terminal too");
  // The models as the model table names and describes them, one a line.
  std::string models;
  // Built from the model table, so a model added to kAllModels appears in the help without an edit
  // here.
  for (const models::DecoderModel model : models::kAllModels) {
    models += "  " + std::string(models::model_name(model)) + ": " + std::string(models::model_summary(model)) + "\n";
  }
  command->footer(
      "The source is resampled to the ADPCM's rate with libsoxr (very high quality), and the\n"
      "ADPCM is decoded under every decoder model:\n" +
      models +
      "For each the table gives, after the best delay and gain: the SNR over the whole band\n"
      "and below 0.48 of half the rate (the kept band), the mean SNR of 20 ms segments, the\n"
      "error's noise-to-mask ratio (how far it lies above what the sound masks, in 1-Bark\n"
      "bands of 32 ms frames; below 0 dB it is masked) with the share of frames where some\n"
      "band of it is heard, the peak, the samples at the decoder's limits, and the DC offset\n"
      "over the whole file and its worst second. The SNRs and the ratio leave out sub-audio\n"
      "below 20 Hz (a DC offset an encoder removes on purpose is no error); the DC rows give\n"
      "it on its own.\n\n"
      "Examples:\n"
      "  voxkiln report voice.wav voice.pcm\n"
      "  voxkiln report drums/kick.flac pcm/kick.pcm -r 7813 -o kick.report.png\n"
      "  voxkiln report voice.wav voice.pcm --json > voice.json");
  return {command, [options] { return run_report(*options); }};
}

}  // namespace voxkiln::cli
