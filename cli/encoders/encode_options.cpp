/*
 * Declares the encoder's command-line options and turns what was typed into settings for the
 * encoders. add_encoder_options binds the options to an EncoderOptions, the parser fills it, and
 * finish_encoder_options then resolves the fields kept as text (model, fit, shape, trim) and
 * refuses combinations that no single option's check can see. chip_rate_problem needs just the
 * rate and the strict flag. Problems come back as strings, empty for success. The parser holds
 * references into the EncoderOptions, which holds pointers to the parser's options, so both must
 * live until finishing is done.
 */
#include "cli/encoders/encode_options.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include <CLI/CLI.hpp>

#include "best/best_options.h"
#include "cli/batch/console.h"
#include "cli/encoders/encoder_modes.h"
#include "cli/option_checks.h"

namespace voxkiln::cli {
namespace {

// Each mode starts with a line break, the first too, so the list begins below the "Encoder:" that
// the help puts before it.
std::string modes_text() {
  std::string text;
  for (const EncoderMode& mode : encoder_modes()) {
    text += "\n  ";
    text += mode.name;
    text += ": ";
    text += mode.summary;
  }
  return text;
}

// The --model name for every model voxkiln knows.
constexpr const char* kAllModelsName = "all";

std::string models_text() {
  std::string text;
  for (const std::string& name : decoder_model_names()) text += (text.empty() ? "" : "|") + name;
  return text;
}

// The format must take exactly one double. Text past 63 characters would be cut, not overrun the
// buffer.
std::string number_text(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Each option added here also goes into best_only; one left out would be accepted without a word
// in the other modes. Plain numbers are bound straight to the settings, while model, fit, shape
// and the DC switch land in EncoderOptions and reach the settings in finish_encoder_options.
void add_best_options(CLI::App& command, EncoderOptions& options, const std::string& fit_name) {
  best::BestSettings& best = options.settings.best;
  const std::string group = "Best mode";
  options.best_only.push_back(
      command
          .add_option("--effort", best.effort,
                      "Search effort, " + std::to_string(trellis::kMinEffort) + " to " +
                          std::to_string(trellis::kMaxEffort) +
                          ": 0 picks each code greedily, 1-2 look ahead, 3-9 keep 16 to 1024 "
                          "paths of a trellis (each step about half the speed of the one before)")
          ->type_name("N")
          ->capture_default_str()
          ->check(whole_number(trellis::kMinEffort, trellis::kMaxEffort))
          ->group(group));
  // No check is attached, because the value may be a comma-separated list or "all";
  // finish_encoder_options takes it apart and names the entry it does not know.
  options.best_only.push_back(
      command
          .add_option("--model", options.model,
                      "Decoder the search encodes for: chip (the chip's 12-bit accumulator), "
                      "clamp10 (a 10-bit clamp, as one widely used emulator's X68000), leaky "
                      "(an accumulator that leaks by 245/256 a sample, as other emulators), unclamped "
                      "(the chip's deltas with no limit, as simple players and extractors; encodes as "
                      "chip), mdx (deltas computed once and an 11-bit clamp, as the MDX players), "
                      "x68sound (a +-2047 clamp, low bits dropped and a DC blocker, as the "
                      "sound-emulation library of the Windows MDX players). A 0 dBFS source fills the "
                      "model's own range. On another decoder a file "
                      "keeps its shape: one for clamp10 plays on the chip 12 dB quieter, one for the "
                      "chip is 4 times too loud for clamp10 and clips there; one for leaky drifts on "
                      "the others, as the search makes up for a leak they do not have. A list "
                      "(chip,mdx; chip,clamp10,leaky; or all, every model) makes one file for all of "
                      "them at once: the search follows each listed decoder and minimises the sum of "
                      "their errors (--fit worst: the worst of them), a 0 dBFS source fills the "
                      "narrowest listed range and no listed decoder's clamp acts. What it costs each "
                      "decoder against a file made for it alone: about 0.3 dB for those that agree "
                      "where no clamp acts (chip, clamp10, unclamped, x68sound), 0.5 dB with mdx, "
                      "10 to 18 dB with leaky, whose leak wants other codes (docs/figures.md)")
          ->type_name(models_text() + "[,...]|all")
          ->capture_default_str()
          ->group(group));
  // The option's name is a parameter because a command may already have a --fit with another
  // meaning, and the parser refuses two options of one name.
  options.best_only.push_back(
      command.add_option(fit_name, options.fit, "With several models: minimise the sum of their errors, or the worst")
          ->type_name("sum|worst")
          ->capture_default_str()
          ->check(one_of({"sum", "worst"}, "a fit"))
          ->group(group));
  // The number in braces is the parser's notation for the value a flag takes when it is given
  // bare. So --shape stores the default strength as text, --shape=S stores S, and no flag leaves
  // the text empty, which keeps "not given" apart from any number.
  options.best_only.push_back(
      command
          .add_flag("--shape{" + number_text("%g", trellis::kDefaultShapeStrength) + "}", options.shape,
                    "Noise shaping: weigh the error below 0.48 of half the rate, trading whole-band "
                    "SNR for in-band SNR. --shape alone is strength " +
                        number_text("%g", trellis::kDefaultShapeStrength) + "; --shape=S sets 0 (off) to " +
                        number_text("%g", trellis::kMaxShapeStrength) +
                        ", a range kept clear of the one where the search becomes unstable. Off by default")
          ->type_name("[=STRENGTH]")
          ->check(finite_range(0.0, trellis::kMaxShapeStrength))
          ->group(group));
  options.best_only.push_back(
      command
          .add_option("--headroom", best.headroom_db,
                      "Keep the output this many dB below the model's full range")
          ->type_name("DB")
          ->capture_default_str()
          ->check(finite_range(0.0, best::kMaxHeadroomDb, "dB"))
          ->group(group));
  options.best_only.push_back(
      command
          .add_flag("--use-clamp", best.use_clamp,
                    "Let the search lean on the model's clamp: hold the accumulator at its limit on "
                    "loud and clipped sources instead of steering clear of it. Sounds better on "
                    "material that sits at full scale (several dB on clipped speech and square "
                    "waves), but the file then plays right only on decoders that clamp as the model "
                    "does (the chip itself, emulators modelled on it); players without a clamp run "
                    "away. By default no clamp ever acts: the file decodes to the same samples on "
                    "the model, on the chip and on a decoder with no clamp")
          ->group(group));
  // Dividing by 2000 both halves the rate to its Nyquist frequency and turns Hz into kHz: a
  // fraction of 0.8 at 15625 Hz would read 6.25 kHz.
  options.best_only.push_back(
      command
          .add_option("--bandwidth", best.bandwidth,
                      "End of the rate converter's pass band (libsoxr, very high quality), as a "
                      "fraction of the output's Nyquist frequency: the default " +
                          number_text("%.2f", best::kDefaultPassbandEnd) + " keeps up to " +
                          number_text("%.2f", best::kDefaultPassbandEnd * kDefaultChipRate / 2000.0) +
                          " kHz at 15625 Hz")
          ->type_name("F")
          ->capture_default_str()
          ->check(finite_range(best::kMinPassbandEnd, best::kMaxPassbandEnd))
          ->group(group));
  // The flag is kept in the negative, so that its default of false leaves the filter on;
  // finish_encoder_options inverts it into dc_filter.
  options.best_only.push_back(
      command
          .add_flag("--no-dc-filter", options.no_dc_filter,
                    "Keep the source's DC offset. By default a linear-phase high-pass removes it "
                    "(-3 dB near 2 Hz, flat from 4 Hz up: nothing audible changes)")
          ->group(group));
}

// These options stay out of best_only, so the mode check in finish_encoder_options lets them
// through with any mode.
void add_prepare_options(CLI::App& command, EncoderOptions& options) {
  prepare::PrepareSettings& prepare = options.settings.prepare;
  const std::string group = "Preparation (at the source's rate, before the conversion, in this order)";
  command
      .add_option("--lowpass", prepare.lowpass_hz,
                  "Low-pass the source at HZ (-6 dB there; flat to 0.9 x HZ, 80 dB down from 1.1 x HZ; "
                  "linear phase: every frequency keeps its timing): tames bright cymbals and hats that "
                  "turn to noise on the chip. Off by default; nothing changes when HZ is at or above "
                  "half the source's rate")
      ->type_name("HZ")
      ->check(finite_range(prepare::kMinLowpassHz, prepare::kMaxLowpassHz, "Hz"))
      ->group(group);
  // Kept as text in the same way as --shape: bare --trim stores the default level, and an empty
  // text means no trimming. A numeric field could not tell a level of 0 from an absent flag.
  command
      .add_flag("--trim{" + number_text("%g", prepare::kDefaultTrimDb) + "}", options.trim,
                "Drop the leading and trailing samples below DB dBFS (--trim alone: " +
                    number_text("%g", prepare::kDefaultTrimDb) +
                    " dBFS); what lies between, quiet or not, is kept")
      ->type_name("[=DB]")
      ->check(finite_range(prepare::kMinTrimDb, prepare::kMaxTrimDb, "dBFS"))
      ->group(group);
  command
      .add_option("--fade-in", prepare.fade_in_ms, "Fade in from silence over the first MS milliseconds (after --trim)")
      ->type_name("MS")
      ->check(finite_range(0.0, prepare::kMaxFadeMs, "ms"))
      ->group(group);
  command
      .add_option("--fade-out", prepare.fade_out_ms, "Fade out to silence over the last MS milliseconds (after --trim)")
      ->type_name("MS")
      ->check(finite_range(0.0, prepare::kMaxFadeMs, "ms"))
      ->group(group);
  command
      .add_option("--tail", prepare.tail_ms,
                  "Add MS milliseconds of silence after the sound, so that a note cut at its end "
                  "settles to silence instead of clicking")
      ->type_name("MS")
      ->check(finite_range(0.0, prepare::kMaxTailMs, "ms"))
      ->group(group);
}

}  // namespace

std::vector<std::string> decoder_model_names() {
  std::vector<std::string> names;
  for (const models::DecoderModel model : models::kAllModels) names.emplace_back(models::model_name(model));
  return names;
}

// The separator is chosen before each name but the first: " or " ahead of the last, a comma
// otherwise. Three names give "a, b or c", two give "a or b", and a single one stands alone.
std::string decoder_models_listed(bool described) {
  std::string text;
  for (size_t i = 0; i < models::kAllModels.size(); ++i) {
    const models::DecoderModel model = models::kAllModels[i];
    if (i > 0) text += i + 1 == models::kAllModels.size() ? " or " : ", ";
    text += models::model_name(model);
    if (described) text += " (" + std::string(models::model_summary(model)) + ")";
  }
  return text;
}

// Run this after the parse and before the settings are used, as until then the model, fit, shape,
// trim and DC filter hold defaults. On an error the settings may be partly filled. A bad --model,
// --shape or --trim is reported before a best-mode option used with another mode.
std::string finish_encoder_options(EncoderOptions& options) {
  std::vector<models::DecoderModel> listed;
  // Keeps the first place of a repeated name: "mdx,chip,mdx" gives mdx, chip. The order matters,
  // as the first entry becomes the single model below.
  const auto add = [&](models::DecoderModel model) {
    if (std::find(listed.begin(), listed.end(), model) == listed.end()) listed.push_back(model);
  };
  size_t begin = 0;
  // Traced for "chip,mdx", 8 characters long: the comma at 4 yields "chip" and begin 5; no further
  // comma makes end 8, yielding "mdx" and begin 9, which stops the loop. The <= lets an empty text
  // or a trailing comma still produce an empty name to look up, where < would skip it.
  while (begin <= options.model.size()) {
    const size_t end = std::min(options.model.find(',', begin), options.model.size());
    const std::string name = options.model.substr(begin, end - begin);
    // The bound on the enum value turns away a model that parse_model knows but that lies past the
    // end of kAllModels. It relies on the values of the listed models counting up from 0 in step
    // with that array.
    if (name == kAllModelsName) {
      for (const models::DecoderModel model : models::kAllModels) add(model);
    } else if (const std::optional<models::DecoderModel> model = models::parse_model(name);
               model && static_cast<size_t>(*model) < models::kAllModels.size()) {
      add(*model);
    } else {
      std::string known;
      for (const std::string& n : decoder_model_names()) known += (known.empty() ? "" : ", ") + n;
      return "--model: " + name + " is not a decoder model (" + known + "); it takes one, a list NAME,NAME,... or " +
             kAllModelsName;
    }
    begin = end + 1;
  }
  // front() has an element to return, because the loop runs at least once and each pass either
  // adds a model or returns an error. The list is filled only for two or more different models, so
  // "chip,chip" ends up the same as "chip".
  options.settings.best.model = listed.front();
  options.settings.best.models = listed.size() > 1 ? listed : std::vector<models::DecoderModel>{};
  // Any text but "worst" means the sum; the option's own check has already limited it to the two
  // words.
  options.settings.best.fit = options.fit == "worst" ? trellis::Fit::kWorst : trellis::Fit::kSum;
  options.settings.best.dc_filter = !options.no_dc_filter;
  // The parser has checked the number (finite_range); a flag of a
  // floating-point type would not take --shape=S.
  options.settings.best.shape_strength = 0.0;
  // --shape=0 parses to the same strength as no flag, yet it still counts as given when the mode
  // is checked below.
  if (!options.shape.empty() && !CLI::detail::lexical_cast(options.shape, options.settings.best.shape_strength)) {
    return "--shape: " + options.shape + " is not a number";
  }
  // Whether the text is empty decides if trimming is on; when it is off, trim_db keeps the value
  // it had.
  options.settings.prepare.trim = !options.trim.empty();
  if (options.settings.prepare.trim &&
      !CLI::detail::lexical_cast(options.trim, options.settings.prepare.trim_db)) {
    return "--trim: " + options.trim + " is not a number";
  }
  // count() is above zero only for options the user typed, so defaults do not trip this. Leaving
  // early for the other modes also skips best_settings_problem, whose findings concern best mode
  // alone.
  if (options.mode != kBestModeName) {
    for (const CLI::Option* option : options.best_only) {
      if (option->count() > 0) {
        return option->get_name() + " applies to best mode only (--mode " + kBestModeName + "), not to --mode " +
               options.mode;
      }
    }
    return {};
  }
  const std::string problem = settings::best_settings_problem(options.settings);
  // The prefix is added only to a real problem; put before an empty string, it would turn success
  // into an error for the caller.
  return problem.empty() ? problem : "best mode: " + problem;
}

// The mode and model names are set first because capture_default_str copies a field's value at the
// moment it is called; set later, the help would show them empty. best_only collects pointers to
// options that command owns, to be read after the parse.
void add_encoder_options(CLI::App& command, EncoderOptions& options, const std::string& fit_name) {
  options.mode = std::string(default_encoder_mode().name);
  options.model = std::string(models::model_name(options.settings.best.model));
  // This is a transform and not a check because a check can only accept or refuse, while a
  // transform may rewrite the text before it is stored. --input-rate does the same, its field
  // being an int32_t that cannot hold a value such as 7812.5.
  command
      .add_option("-r,--rate", options.settings.rate,
                  "Destination rate in Hz. The chip's rates: " + chip_rates_help() +
                      "; their exact values (7812.5, 5208.33, 10416.67, 3906.25) are taken too. Another "
                      "rate is converted with a warning (the chip cannot play it; --strict refuses it)")
      ->type_name("HZ")
      ->capture_default_str()
      ->transform(rate_in_hz(kMinRate, kMaxRate));
  command
      .add_option("--gain", options.settings.level.gain_db,
                  "Gain in dB applied to the source before it is rounded to 16 bits")
      ->type_name("DB")
      ->capture_default_str()
      ->check(finite_range(kMinGainDb, kMaxGainDb, "dB"));
  command
      .add_option("--volume", options.settings.volume,
                  "Volume on voxkilnwin's scale: 256 = 100 %. Full-scale 16-bit input at 256 "
                  "reaches the model's full range (the chip's 12 bits)")
      ->type_name("N")
      ->capture_default_str()
      ->check(whole_number(kMinVolume, kMaxVolume));
  command.add_flag("--normalize", options.settings.level.normalize,
                   "Scale the source so that its peak is at -1 dBFS, 1 dB below the model's full scale (then --gain and --volume apply)");
  // Taken from the same table as the help text, so a mode added to encoder_modes() is both
  // described and accepted without a change here.
  std::vector<std::string> names;
  for (const EncoderMode& mode : encoder_modes()) names.emplace_back(mode.name);
  command.add_option("--mode", options.mode, "Encoder:" + modes_text())
      ->type_name("MODE")
      ->capture_default_str()
      ->check(one_of(names, "a mode"));
  // The range starts at 1, so the 0 that stands for the mean of all channels cannot be typed;
  // leaving the option out selects it. Whether the source has channel N is not known yet at this
  // point.
  command
      .add_option("--channel", options.channel,
                  "Use channel N alone (1 = first, left) instead of the mean of all channels")
      ->type_name("N")
      ->check(whole_number(1, 1024));
  command
      .add_option("--input-rate", options.input_rate,
                  "Rate in Hz of .pcm, .adp and .adpcm sources, which do not say their rate")
      ->type_name("HZ")
      ->capture_default_str()
      ->transform(rate_in_hz(kMinRate, kMaxRate));
  command.add_flag("--keep-truncated", options.keep_truncated,
                   "Convert what a truncated source holds instead of refusing it (a WAVE, AIFF, FLAC "
                   "or MP3 file that ends before the length its header states)");
  command.add_flag("--strict", options.strict,
                   "Refuse a rate the chip cannot play (-r, a list's rate=) instead of warning");
  add_prepare_options(command, options);
  add_best_options(command, options, fit_name);
}

// With --strict the text goes back on each call and the warning flag is left alone. Without it, an
// empty result means "go on", not that the chip plays the rate.
std::string chip_rate_problem(const EncoderOptions& options, const std::string& where) {
  std::string problem = off_chip_rate_problem(options.settings.rate);
  if (problem.empty() || options.strict) return problem;
  static std::atomic<bool> warned{false};
  // exchange sets the flag and returns its old value in one step, so of several threads arriving
  // together just one sees false and prints. The flag does not depend on the rate: after a warning
  // about 8000 Hz, a later 11025 Hz passes silently.
  if (!warned.exchange(true)) Console::get().error(file_message(where, "warning: " + problem));
  return {};
}

}  // namespace voxkiln::cli
