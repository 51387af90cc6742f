// The module's C interface for the page's JavaScript. Objects are opaque
// pointers the page frees; buffers are the module's memory, read and
// written by the page through its heap views. A call that fails returns 0
// (or a negative count) and leaves its reason in vkw_error(); no C++
// exception leaves the module.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "best/hq_resampler.h"
#include "best/sample_level.h"
#include "level/level.h"
#include "models/decoder_model.h"
#include "pdx/bank_identity.h"
#include "pdx/bank_reader.h"
#include "pdx/bank_writer.h"
#include "pdx/drivers.h"
#include "pdx/list_parser.h"
#include "pdx/list_writer.h"
#include "report/envelope.h"
#include "report/model_figures.h"
#include "report/players.h"
#include "report/spectrogram.h"
#include "report/sub_audio.h"
#include "settings/encode_settings.h"
#include "settings/rates.h"
#include "wasm/best_job.h"
#include "wasm/seed_job.h"
#include "wasm/aiff_reader.h"

using namespace voxkiln;
using namespace voxkiln::web;

namespace {

std::string g_error;

template <typename F>
auto guarded(F&& body, decltype(body()) failed) -> decltype(body()) {
  try {
    g_error.clear();
    return body();
  } catch (const std::bad_alloc&) {
    g_error = "out of memory: the file is too large for the page";
  } catch (const std::exception& error) {
    g_error = error.what();
  } catch (...) {
    g_error = "unknown error";
  }
  return failed;
}

models::DecoderModel model_of(const char* name) {
  const auto model = models::parse_model(name ? name : "");
  if (!model) throw InputError(std::string("no decoder model called \"") + (name ? name : "") + "\"");
  return *model;
}

struct Job {
  std::variant<std::unique_ptr<SeedJob>, std::unique_ptr<BestJob>> encoder;

  bool step(int64_t samples) {
    return std::visit([samples](auto& e) { return e->step(samples); }, encoder);
  }
  Progress progress() const {
    return std::visit([](const auto& e) { return e->progress(); }, encoder);
  }
  std::vector<uint8_t>& bytes() {
    return std::visit([](auto& e) -> std::vector<uint8_t>& { return e->bytes(); }, encoder);
  }
};

struct Bank {
  std::vector<std::vector<uint8_t>> data;
  std::vector<pdx::NoteSource> notes;
  std::vector<pdx::ListEntry> entries;
  std::vector<uint8_t> bytes;
  std::string list;
};

// The checks every job makes before it starts, whatever its mode: the rate
// ratio the command line keeps too (settings/rates.h), so that a tiny file
// claiming 1 Hz cannot grow into gigabytes.
void check_job(const Sound& sound, const settings::EncodeSettings& settings) {
  const std::string problem = settings::rate_ratio_problem(sound.rate, settings.rate);
  if (!problem.empty()) throw InputError(problem);
}

// A job's settings as the page hands them over: one record of
// "name=value" fields separated by newlines, named as voxkiln encode's
// options are (mode, rate, volume, gain, normalize, effort, model, shape,
// headroom, use-clamp, bandwidth, dc-filter; flags as 0 or 1). Fields left
// out keep their defaults.
struct JobSettings {
  bool best = true;
  settings::EncodeSettings settings;
};

double number_of(std::string_view name, const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
    throw InputError("the setting " + std::string(name) + " is no number: \"" + text + "\"");
  }
  return value;
}

JobSettings job_settings(std::string_view record) {
  JobSettings job;
  settings::EncodeSettings& s = job.settings;
  while (!record.empty()) {
    const size_t line_end = std::min(record.find('\n'), record.size());
    const std::string_view line = record.substr(0, line_end);
    record.remove_prefix(std::min(record.size(), line_end + 1));
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    const std::string_view name = line.substr(0, equals);
    const std::string value(equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1));
    const auto number = [&] { return number_of(name, value); };
    const auto whole = [&] { return static_cast<int32_t>(std::lround(number())); };
    if (name == "mode") {
      if (value != "best" && value != "seed") throw InputError("no encoder mode \"" + value + "\"");
      job.best = value == "best";
    } else if (name == "rate") {
      s.rate = whole();
    } else if (name == "volume") {
      s.volume = whole();
    } else if (name == "gain") {
      s.level.gain_db = number();
    } else if (name == "normalize") {
      s.level.normalize = number() != 0;
    } else if (name == "effort") {
      s.best.effort = whole();
    } else if (name == "model") {
      s.best.model = model_of(value.c_str());
    } else if (name == "shape") {
      s.best.shape_strength = number();
    } else if (name == "headroom") {
      s.best.headroom_db = number();
    } else if (name == "use-clamp") {
      s.best.use_clamp = number() != 0;
    } else if (name == "bandwidth") {
      s.best.bandwidth = number();
    } else if (name == "dc-filter") {
      s.best.dc_filter = number() != 0;
    } else {
      throw InputError("no setting called \"" + std::string(name) + "\"");
    }
  }
  return job;
}

// The figures vkw_measure_model gives per model, by the names the page's
// JavaScript reads them under (vkw_figure_names).
struct NamedFigure {
  const char* name;
  double (*value)(const report::ModelFigures&);
};
constexpr NamedFigure kFigures[] = {
    {"snr", [](const report::ModelFigures& f) { return f.error.snr_db; }},
    {"snrKept", [](const report::ModelFigures& f) { return f.error.snr_kept_band_db; }},
    {"snrSegmental", [](const report::ModelFigures& f) { return f.error.segmental_snr_db; }},
    {"gain", [](const report::ModelFigures& f) { return f.alignment.gain; }},
    {"delay", [](const report::ModelFigures& f) { return static_cast<double>(f.alignment.delay); }},
    {"peak", [](const report::ModelFigures& f) { return static_cast<double>(f.levels.peak); }},
    {"atMin", [](const report::ModelFigures& f) { return static_cast<double>(f.levels.at_min); }},
    {"atMax", [](const report::ModelFigures& f) { return static_cast<double>(f.levels.at_max); }},
    {"clampActs", [](const report::ModelFigures& f) { return static_cast<double>(f.clamp.count); }},
    {"clampFirst", [](const report::ModelFigures& f) { return static_cast<double>(f.clamp.first); }},
    {"clampFrom0", [](const report::ModelFigures& f) { return static_cast<double>(f.clamp_by_start[0].count); }},
    {"clampFromMinus2",
     [](const report::ModelFigures& f) { return static_cast<double>(f.clamp_by_start[1].count); }},
    {"dcWhole", [](const report::ModelFigures& f) { return f.levels.dc_whole; }},
    {"dcWorst", [](const report::ModelFigures& f) { return f.levels.dc_worst_window; }},
    {"limit", [](const report::ModelFigures& f) { return static_cast<double>(f.limits.max); }},
    {"lowerLimit", [](const report::ModelFigures& f) { return static_cast<double>(f.limits.min); }},
};

// A field of the tab-separated records below: no tab or newline inside.
std::string field(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void add_name(std::string& names, std::string_view name) {
  if (!names.empty()) names += ',';
  names += name;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* vkw_error() { return g_error.c_str(); }

// ---- Sounds

// A WAVE or AIFF file, by its first bytes.
EMSCRIPTEN_KEEPALIVE Sound* vkw_sound_read_file(const char* path) {
  return guarded([&] { return new Sound(read_sound_file(path)); }, nullptr);
}

// `interleaved` holds frames x channels samples from the browser's decoder.
EMSCRIPTEN_KEEPALIVE Sound* vkw_sound_from_channels(const float* interleaved, int frames, int channels, int rate) {
  return guarded(
      [&] {
        if (channels < 1 || frames < 1) throw InputError("holds no samples");
        check_length(frames);
        auto sound = std::make_unique<Sound>();
        sound->rate = rate;
        sound->channels = channels;
        sound->encoding = "decoded by the browser";
        sound->samples.reserve(static_cast<size_t>(frames));
        append_down_mix({interleaved, static_cast<size_t>(frames) * static_cast<size_t>(channels)}, channels,
                        sound->samples);
        return sound.release();
      },
      nullptr);
}

EMSCRIPTEN_KEEPALIVE int vkw_sound_rate(const Sound* s) { return s->rate; }
EMSCRIPTEN_KEEPALIVE int vkw_sound_channels(const Sound* s) { return s->channels; }
EMSCRIPTEN_KEEPALIVE const char* vkw_sound_encoding(const Sound* s) { return s->encoding.c_str(); }
EMSCRIPTEN_KEEPALIVE int vkw_sound_frames(const Sound* s) { return static_cast<int>(s->samples.size()); }
// The down-mix as best mode's pipeline cleans its input (best/sample_level.h),
// for the player and the resampler: the sound's own samples when they are
// clean, else a cleaned copy the sound keeps. Seed mode takes the samples as
// they are, as voxkiln does.
EMSCRIPTEN_KEEPALIVE const float* vkw_sound_cleaned(Sound* s) {
  return guarded(
      [&]() -> const float* {
        const auto cleaned = [](float v) { return static_cast<float>(best::clean_sample(v)); };
        const auto unclean = [&](float v) { return !(cleaned(v) == v); };
        if (std::none_of(s->samples.begin(), s->samples.end(), unclean)) return s->samples.data();
        if (s->cleaned.empty()) {
          s->cleaned.resize(s->samples.size());
          std::transform(s->samples.begin(), s->samples.end(), s->cleaned.begin(), cleaned);
        }
        return s->cleaned.data();
      },
      nullptr);
}
EMSCRIPTEN_KEEPALIVE void vkw_sound_free(Sound* s) { delete s; }

// ---- Encoding jobs

// A job for `sound` under the settings of `record` (job_settings above).
// Best mode's takes the sound's samples over (the sound keeps its facts, to
// be freed); seed mode's copies them.
EMSCRIPTEN_KEEPALIVE Job* vkw_job_new(Sound* sound, const char* record) {
  return guarded(
      [&] {
        const JobSettings job = job_settings(record ? record : "");
        check_job(*sound, job.settings);
        if (!job.best) return new Job{std::make_unique<SeedJob>(*sound, job.settings)};
        const double peak = level::float_peak(sound->samples);
        return new Job{std::make_unique<BestJob>(std::move(sound->samples), sound->rate, peak, job.settings)};
      },
      nullptr);
}

// 1 when the job is done, 0 when there is more to do, -1 on failure.
EMSCRIPTEN_KEEPALIVE int vkw_job_step(Job* job, int samples) {
  return guarded([&] { return job->step(samples) ? 1 : 0; }, -1);
}
EMSCRIPTEN_KEEPALIVE double vkw_job_done(const Job* job) { return static_cast<double>(job->progress().done); }
EMSCRIPTEN_KEEPALIVE double vkw_job_total(const Job* job) { return static_cast<double>(job->progress().total); }
EMSCRIPTEN_KEEPALIVE const uint8_t* vkw_job_bytes(Job* job) { return job->bytes().data(); }
EMSCRIPTEN_KEEPALIVE int vkw_job_size(Job* job) { return static_cast<int>(job->bytes().size()); }
EMSCRIPTEN_KEEPALIVE void vkw_job_free(Job* job) { delete job; }

// ---- Decoding and measuring

// `count` samples at `in_rate` converted to `out_rate` as the report converts
// the source for its figures (libsoxr, best/hq_resampler.h), into `out`
// (room for round(count * out_rate / in_rate) samples); their count.
EMSCRIPTEN_KEEPALIVE int vkw_resample(const float* in, int count, int in_rate, int out_rate, float* out) {
  return guarded(
      [&] {
        const std::span<const float> source(in, static_cast<size_t>(count));
        if (in_rate == out_rate) {
          std::copy(source.begin(), source.end(), out);
          return count;
        }
        const std::vector<float> converted = best::resample_hq(source, in_rate, out_rate);
        std::copy(converted.begin(), converted.end(), out);
        return static_cast<int>(converted.size());
      },
      -1);
}

// The chip's output under `model` as 16-bit samples at the model's full
// level (the accumulator times 16 on the chip), 2 * count of them into `out`.
EMSCRIPTEN_KEEPALIVE int vkw_decode(const uint8_t* bytes, int count, const char* model, int16_t* out) {
  return guarded(
      [&] {
        std::vector<int16_t> samples;
        samples.reserve(2 * static_cast<size_t>(count));
        models::ModelState state = models::start_state(model_of(model));
        models::decode_to_samples(model_of(model), {bytes, static_cast<size_t>(count)}, state, samples);
        std::memcpy(out, samples.data(), samples.size() * sizeof(int16_t));
        return static_cast<int>(samples.size());
      },
      -1);
}

// The chip's output under `model` on the source's scale, as the report
// compares the two: each accumulator value over the model's full scale, 2 * count of them
// into `out`. What the page plays and draws.
EMSCRIPTEN_KEEPALIVE int vkw_decode_levels(const uint8_t* bytes, int count, const char* model, float* out) {
  return guarded(
      [&] {
        std::vector<int32_t> accumulators;
        accumulators.reserve(2 * static_cast<size_t>(count));
        models::ModelState state = models::start_state(model_of(model));
        models::decode_to_accumulators(model_of(model), {bytes, static_cast<size_t>(count)}, state, accumulators);
        report::accumulator_levels(model_of(model), accumulators, out);
        return static_cast<int>(accumulators.size());
      },
      -1);
}

// The models vkw_measure_model measures, in its order, and the figures it gives
// for each, in theirs: comma-separated names.
EMSCRIPTEN_KEEPALIVE const char* vkw_model_names() {
  static const std::string names = [] {
    std::string text;
    for (const models::DecoderModel model : models::kAllModels) add_name(text, models::model_name(model));
    return text;
  }();
  return names.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* vkw_figure_names() {
  static const std::string names = [] {
    std::string text;
    for (const NamedFigure& figure : kFigures) add_name(text, figure.name);
    return text;
  }();
  return names.c_str();
}

// `signal` without its sub-audio, as voxkiln report leaves it out of the
// SNRs, into `out` (count samples): the reference vkw_measure_model takes.
EMSCRIPTEN_KEEPALIVE int vkw_without_sub_audio(const float* signal, int count, double rate, float* out) {
  return guarded(
      [&] {
        std::copy(signal, signal + count, out);
        report::remove_sub_audio({out, static_cast<size_t>(count)}, rate);
        return count;
      },
      -1);
}

// The report's figures of model `model` (its place in vkw_model_names) into
// `out`, those of vkw_figure_names in their order: the ADPCM decoded under
// the model and measured against `reference` (the source at `rate` without
// its sub-audio, vkw_without_sub_audio) as voxkiln report measures it. One
// model a call, so that the page can measure the models side by side.
EMSCRIPTEN_KEEPALIVE int vkw_measure_model(const float* reference, int reference_count, const uint8_t* bytes,
                                           int count, double rate, int model, double* out) {
  return guarded(
      [&] {
        if (model < 0 || model >= static_cast<int>(models::kAllModels.size())) {
          throw InputError("no decoder model " + std::to_string(model));
        }
        const report::AlignmentReference aligned_with({reference, static_cast<size_t>(reference_count)});
        report::ModelSignals signals;
        // A worker measures one model at a time, so it may keep the whole
        // budget of the four the command line measures side by side.
        report::MeasureLengths lengths = report::measure_lengths(rate);
        lengths.max_kept = 4 * report::kKeptSignalSamples;
        const report::ModelFigures figures =
            report::measure_model(models::kAllModels[static_cast<size_t>(model)], aligned_with,
                                  {bytes, static_cast<size_t>(count)}, lengths, signals);
        for (const NamedFigure& figure : kFigures) *out++ = figure.value(figures);
        return 0;
      },
      -1);
}

// The report's "players" line (report/players.h) for the ADPCM heard under
// `model` at `rate`: where each model's clamp acts on it from the model's
// start, as vkw_measure_model finds it, and what that means for their
// players. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* vkw_players_line(const uint8_t* bytes, int count, const char* model, double rate) {
  static std::string line;
  return guarded(
      [&]() -> const char* {
        const std::span<const uint8_t> adpcm(bytes, static_cast<size_t>(count));
        report::Report figures;
        figures.encoded_for = model_of(model);
        figures.adpcm_rate = rate;
        for (size_t k = 0; k < models::kAllModels.size(); ++k) {
          report::ModelFigures& f = figures.models[k];
          f.model = models::kAllModels[k];
          f.limits = models::model_limits(f.model);
          f.clamp = models::find_clamp_use(f.model, adpcm);
        }
        line = report::players_line(figures);
        while (!line.empty() && line.back() == '\n') line.pop_back();
        return line.c_str();
      },
      nullptr);
}

// Where the clamp-free decoder plays the ADPCM differently from the model
// the report compares it with for a file judged by `model`
// (report::unclamped_compared_with): out[0] the samples that differ, out[1]
// the first of them (-1 for none). Returns that model's place in
// vkw_model_names.
EMSCRIPTEN_KEEPALIVE int vkw_unclamped_difference(const uint8_t* bytes, int count, const char* model, double* out) {
  return guarded(
      [&] {
        const std::span<const uint8_t> adpcm(bytes, static_cast<size_t>(count));
        const models::DecoderModel shown = model_of(model);
        const models::DecoderModel against = report::unclamped_compared_with(shown);
        const report::UnclampedDifference d = report::unclamped_difference(shown, adpcm);
        out[0] = static_cast<double>(d.count);
        out[1] = static_cast<double>(d.first);
        const auto place = std::find(models::kAllModels.begin(), models::kAllModels.end(), against);
        return static_cast<int>(place - models::kAllModels.begin());
      },
      -1);
}

// The report's spectrogram of `signal` over columns x rows cells (row 0 the
// highest frequency) into `out`, levels in dBFS.
EMSCRIPTEN_KEEPALIVE int vkw_spectrogram(const float* signal, int count, double rate, int columns, int rows,
                                         float* out) {
  return guarded(
      [&] {
        const report::Spectrogram s =
            report::compute_spectrogram({signal, static_cast<size_t>(count)}, rate, columns, rows);
        std::memcpy(out, s.dbfs.data(), s.dbfs.size() * sizeof(float));
        return static_cast<int>(s.dbfs.size());
      },
      -1);
}

// The report's waveform envelope of `signal` on a time axis `length`
// samples long: per column its lowest and highest sample into out[2c] and
// out[2c + 1], NaN for columns the signal does not reach.
EMSCRIPTEN_KEEPALIVE int vkw_envelope(const float* signal, int count, int length, int columns, float* out) {
  return guarded(
      [&] {
        const std::vector<report::ColumnRange> ranges =
            report::column_ranges({signal, static_cast<size_t>(count)}, length, columns);
        for (size_t c = 0; c < ranges.size(); ++c) {
          out[2 * c] = ranges[c].empty ? NAN : ranges[c].low;
          out[2 * c + 1] = ranges[c].empty ? NAN : ranges[c].high;
        }
        return static_cast<int>(ranges.size());
      },
      -1);
}

// Per column of a time axis `length` samples long, 1 where the decoder under
// `model` sits at one of its limits in that column's stretch, else 0.
EMSCRIPTEN_KEEPALIVE int vkw_limit_hits(const uint8_t* bytes, int count, const char* model, int length, int columns,
                                        uint8_t* out) {
  return guarded(
      [&] {
        const models::DecoderModel m = model_of(model);
        std::vector<int32_t> accumulators;
        models::ModelState state = models::start_state(m);
        models::decode_to_accumulators(m, {bytes, static_cast<size_t>(count)}, state, accumulators);
        const models::ModelLimits limits = models::model_limits(m);
        const std::vector<report::ColumnHits> hits =
            report::column_limit_hits(accumulators, length, columns, limits.min, limits.max);
        for (size_t c = 0; c < hits.size(); ++c) out[c] = (hits[c].at_low || hits[c].at_high) ? 1 : 0;
        return static_cast<int>(hits.size());
      },
      -1);
}

// ---- PDX banks

EMSCRIPTEN_KEEPALIVE Bank* vkw_bank_new() { return new Bank; }
EMSCRIPTEN_KEEPALIVE void vkw_bank_free(Bank* bank) { delete bank; }

// Adds a sample's ADPCM bytes; returns its data index.
EMSCRIPTEN_KEEPALIVE int vkw_bank_add_data(Bank* bank, const uint8_t* bytes, int count) {
  return guarded(
      [&] {
        bank->data.emplace_back(bytes, bytes + count);
        return static_cast<int>(bank->data.size() - 1);
      },
      -1);
}

// Note `index` (96 * bank + note) plays data `data`, named `file` in the
// list with the rate it plays at (as pdx build's record: rate=HZ).
EMSCRIPTEN_KEEPALIVE int vkw_bank_add_note(Bank* bank, int index, int data, const char* file, int rate) {
  return guarded(
      [&] {
        bank->notes.push_back({index, static_cast<size_t>(data)});
        bank->entries.push_back({index, file, {pdx::rate_option(rate)}});
        return 0;
      },
      -1);
}

// Writes the bank and its list; 0, or -1 with the reason in vkw_error().
EMSCRIPTEN_KEEPALIVE int vkw_bank_write(Bank* bank, const char* heading) {
  return guarded(
      [&] {
        pdx::BankBytes written = pdx::write_bank(bank->notes, bank->data);
        if (!written.error.empty()) throw InputError(written.error);
        std::string error;
        std::string list = pdx::write_list(bank->entries, heading, error);
        if (!error.empty()) throw InputError(error);
        bank->bytes = std::move(written.bytes);
        bank->list = std::move(list);
        return 0;
      },
      -1);
}
EMSCRIPTEN_KEEPALIVE const uint8_t* vkw_bank_bytes(const Bank* bank) { return bank->bytes.data(); }
EMSCRIPTEN_KEEPALIVE int vkw_bank_size(const Bank* bank) { return static_cast<int>(bank->bytes.size()); }
EMSCRIPTEN_KEEPALIVE const char* vkw_bank_list(const Bank* bank) { return bank->list.c_str(); }

// The drivers that play note `index` of `length` bytes whole, as pdx list
// shows them ("mxdrv,pcm8,mdxplay,basic"); valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* vkw_note_drivers(int index, double length) {
  static std::string names;
  names = pdx::whole_in(index, length < 0 ? 0 : static_cast<uint64_t>(length));
  return names.c_str();
}

// The table of the PDX bank `bytes` as pdx list reads it, one record a
// line, fields separated by tabs: "note INDEX OFFSET LENGTH READABLE(0/1)
// SHARES_WITH(-1 for none)" for each used note, then "problem TEXT" for each
// problem of the table. A file that is no bank (a sound file, a list, text)
// is refused, naming what it is. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* vkw_read_bank(const uint8_t* bytes, int count) {
  static std::string records;
  return guarded(
      [&]() -> const char* {
        const std::span<const uint8_t> file(bytes, static_cast<size_t>(count));
        const pdx::BankReading reading = pdx::read_bank(file);
        const pdx::FileIdentity identity = pdx::identify_bank(file, file.size(), reading);
        if (identity.kind != pdx::FileKind::kBank) throw InputError("is " + identity.what + ", not a PDX bank");
        records.clear();
        for (const pdx::BankNote& n : reading.notes) {
          records += "note\t" + std::to_string(n.index) + "\t" + std::to_string(n.offset) + "\t" +
                     std::to_string(n.length) + "\t" + (n.readable ? "1" : "0") + "\t" +
                     std::to_string(n.shares_with) + "\n";
        }
        for (const pdx::BankProblem& p : reading.problems) records += "problem\t" + field(p.text) + "\n";
        return records.c_str();
      },
      nullptr);
}

// The bank list `text` as pdx build reads it, its sound files looked for
// among `names` (the files dropped beside it, one a line; matched by their
// names alone whatever their case, as an X68000 disk's are), one record a
// line, fields separated by tabs: "line LINE INDEX WRITTEN OPTIONS FOUND"
// for each definition (OPTIONS space-separated, such as rate=7812; FOUND
// the name it was found as, empty when missing), then "problem LINE TEXT"
// and "note LINE TEXT" as pdx build would say them. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* vkw_read_list(const char* text, const char* names) {
  static std::string records;
  return guarded(
      [&]() -> const char* {
        std::vector<std::string> dropped;
        for (std::string_view rest(names ? names : ""); !rest.empty();) {
          const size_t end = std::min(rest.find('\n'), rest.size());
          if (end > 0) dropped.push_back(lower(std::string(rest.substr(0, end))));
          rest.remove_prefix(std::min(rest.size(), end + 1));
        }
        const auto base = [](const std::string& path) { return path.substr(path.find_last_of('/') + 1); };
        // Once as if every file were there, for every line's definition;
        // then against the dropped files, for which are missing.
        const pdx::ParsedList all = pdx::parse_list(text ? text : "", "", [](const std::string&) { return true; });
        const pdx::ParsedList found = pdx::parse_list(text ? text : "", "", [&](const std::string& path) {
          return std::find(dropped.begin(), dropped.end(), lower(base(path))) != dropped.end();
        });
        records.clear();
        for (const pdx::ListDefinition& d : all.definitions) {
          std::string options;
          for (const std::string& o : d.options) options += (options.empty() ? "" : " ") + o;
          const auto at = std::find_if(found.definitions.begin(), found.definitions.end(),
                                       [&](const pdx::ListDefinition& f) { return f.line == d.line; });
          records += "line\t" + std::to_string(d.line) + "\t" + std::to_string(d.index) + "\t" + field(d.written) +
                     "\t" + field(options) + "\t" + (at == found.definitions.end() ? "" : field(base(at->path))) +
                     "\n";
        }
        for (const pdx::ListProblem& p : found.problems) {
          records += "problem\t" + std::to_string(p.line) + "\t" + field(p.text) + "\n";
        }
        for (const pdx::ListProblem& n : found.notes) {
          records += "note\t" + std::to_string(n.line) + "\t" + field(n.text) + "\n";
        }
        return records.c_str();
      },
      nullptr);
}

}  // extern "C"
