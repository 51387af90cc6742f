/*
 * Writes the report's figures as one JSON object, in a fixed order of keys. format_json drives a
 * single JsonWriter from top to bottom and passes it to the helpers, each of which adds one
 * complete object as the value of the key written just before the call. Every key must therefore
 * be followed by exactly one value, on both sides of a branch too.
 */
#include "json.h"

#include "derived_figures.h"
#include "players.h"
#include "json_writer.h"
#include "sub_audio.h"

namespace voxkiln::report {
namespace {

void write_source(JsonWriter& json, const Report& report) {
  json.begin_object();
  json.key("name");
  json.string_value(report.source_name);
  json.key("rate_hz");
  json.number(report.source_rate);
  json.key("samples");
  json.integer(report.source_samples);
  json.key("seconds");
  json.number(report.source_seconds());
  json.key("peak_dbfs");
  json.number(to_dbfs(report.source_peak));
  json.end_object();
}

void write_adpcm(JsonWriter& json, const Report& report) {
  json.begin_object();
  json.key("name");
  json.string_value(report.adpcm_name);
  json.key("rate_hz");
  json.number(report.adpcm_rate);
  json.key("bytes");
  json.integer(report.adpcm_bytes);
  json.key("samples");
  json.integer(report.adpcm_samples);
  json.key("seconds");
  json.number(report.adpcm_seconds());
  // The key is written whether or not a model is known, with null for none, so that scripts find
  // the same set of keys in every report.
  json.key("encoded_for");
  if (report.encoded_for) {
    json.string_value(models::model_name(*report.encoded_for));
  } else {
    json.null();
  }
  json.end_object();
}

// One decoder model's figures: the errors, the alignment, the levels and
// the DC.
void write_model(JsonWriter& json, const ModelFigures& f, double adpcm_rate) {
  json.begin_object();
  json.key("model");
  json.string_value(models::model_name(f.model));
  json.key("snr_db");
  json.number(f.error.snr_db);
  json.key("snr_kept_band_db");
  json.number(f.error.snr_kept_band_db);
  json.key("segmental_snr_db");
  json.number(f.error.segmental_snr_db);
  json.key("segments_used");
  json.integer(f.error.segments_used);
  json.key("segments_total");
  json.integer(f.error.segments_total);
  // NaN, and so null, when the signal is shorter than one frame of the measure.
  json.key("noise_to_mask_db");
  json.number(f.error.noise_to_mask.nmr_db);
  json.key("disturbed_frames_percent");
  json.number(disturbed_percent(f));
  json.key("noise_to_mask_frames");
  json.integer(f.error.noise_to_mask.frames);
  json.key("delay_samples");
  json.integer(f.alignment.delay);
  json.key("delay_ms");
  json.number(delay_ms(f, adpcm_rate));
  json.key("gain");
  json.number(f.alignment.gain);
  json.key("gain_db");
  json.number(gain_db(f));
  json.key("peak_dbfs");
  json.number(peak_dbfs(f));
  json.key("peak_accumulator");
  json.integer(f.levels.peak);
  json.key("at_lower_limit");
  json.integer(f.levels.at_min);
  json.key("at_upper_limit");
  json.integer(f.levels.at_max);
  json.key("clamp_acts");
  json.integer(f.clamp.count);
  json.key("first_clamp_s");
  // A negative position means the clamp never acted. Zero is a real position, the first sample,
  // and gives 0 s; at 15625 Hz, sample 31250 gives 2 s.
  if (f.clamp.first >= 0) {
    json.number(static_cast<double>(f.clamp.first) / adpcm_rate);
  } else {
    json.null();
  }
  // The array's order matters here: element 0 goes out as the count for a start at 0, element 1 as
  // the one for a start at -2.
  json.key("clamp_acts_from_0");
  json.integer(f.clamp_by_start[0].count);
  json.key("clamp_acts_from_minus_2");
  json.integer(f.clamp_by_start[1].count);
  json.key("start");
  json.integer(models::row(f.model).start);
  json.key("players");
  json.string_value(models::row(f.model).players);
  json.key("lower_limit");
  json.integer(f.limits.min);
  json.key("upper_limit");
  json.integer(f.limits.max);
  json.key("dc_whole_percent_fs");
  json.number(dc_whole_percent(f));
  json.key("dc_worst_second_percent_fs");
  json.number(dc_worst_percent(f));
  json.key("dc_worst_second_start_s");
  // The window's start is a sample index, divided by the rate like the clamp's position above.
  json.number(static_cast<double>(f.levels.worst_window_start) / adpcm_rate);
  json.end_object();
}

// Where the clamp-free decoder plays the file differently.
void write_unclamped(JsonWriter& json, const Report& report) {
  json.begin_object();
  json.key("against");
  json.string_value(models::model_name(report.unclamped.against));
  json.key("differing_samples");
  json.integer(report.unclamped.count);
  json.key("first_difference_s");
  // As with the clamp, a negative position stands for no difference at all and becomes null, while
  // 0 is a difference at the very first sample.
  if (report.unclamped.first >= 0) {
    json.number(static_cast<double>(report.unclamped.first) / report.adpcm_rate);
  } else {
    json.null();
  }
  json.end_object();
}

}  // namespace

std::string format_json(const Report& report) {
  JsonWriter json;
  json.begin_object();
  json.key("source");
  write_source(json, report);
  json.key("adpcm");
  write_adpcm(json, report);
  json.key("kept_band_hz");
  json.number(report.kept_band_hz);
  json.key("sub_audio_below_hz");
  json.number(kSubAudioHz);
  json.key("segment_ms");
  // The constant is in seconds and the key in milliseconds: 0.020 gives 20. Like the sub-audio
  // limit, it is written out so that a script can tell what the figures were measured with.
  json.number(kSegmentSeconds * 1000.0);
  json.key("unclamped");
  write_unclamped(json, report);
  json.key("models");
  json.begin_array();
  for (const ModelFigures& f : report.models) write_model(json, f, report.adpcm_rate);
  json.end_array();
  // What each model's players make of the file (players.h).
  json.key("verdicts");
  json.begin_array();
  // Verdicts are worked out from the whole report and form an array of their own, so each entry
  // repeats its model's name; match them to the entries of "models" by that name rather than by
  // position.
  for (const PlayerVerdict& v : player_verdicts(report)) {
    json.begin_object();
    json.key("model");
    json.string_value(models::model_name(v.model));
    json.key("clips");
    json.boolean(v.clips);
    json.key("drifts");
    json.boolean(v.drifts);
    json.end_object();
  }
  json.end_array();
  json.key("notes");
  json.begin_array();
  for (const std::string& note : report.notes) json.string_value(note);
  json.end_array();
  json.end_object();
  // Hands over the finished text, so it has to come after the outermost object is closed.
  return json.take();
}

}  // namespace voxkiln::report
