/*
 * Lays out a whole Report as plain text: lines on the source and the ADPCM file, the clamp and
 * player verdicts, then a grid with a column per model and a row per figure, and the notes last.
 * The grid comes from a list of Row entries whose functions turn one model's figures into a
 * finished cell, so the loops only pad and join. The loops over report.models share one order,
 * which keeps names, cells and limits under one another.
 */
#include "table.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "derived_figures.h"
#include "players.h"
#include "sub_audio.h"

namespace voxkiln::report {
namespace {

std::string format_number(double value, int decimals) { return format_figure(value, decimals); }

// The figures' columns: each at most kColumnWidth - 1 characters, so that at
// least a space parts it from the one before.
constexpr size_t kColumnWidth = 12;

std::string column_figure(double value, int decimals) { return fitted_figure(value, decimals, kColumnWidth - 1); }

// The count goes through double, exact up to 2^53, so that the same fitting as for the other
// figures holds it to the cell's width.
std::string column_count(int64_t value) { return column_figure(static_cast<double>(value), 0); }

struct Row {
  const char* label;
  const char* unit;
  std::function<std::string(const ModelFigures&)> value;
};

// Text as long as the width or longer comes back uncut and with no space added, so a label has to
// stay shorter than its column.
std::string pad_right(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string pad_left(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// Formats twice: the first call only measures, the second writes. snprintf also writes a
// terminating null, hence the extra character that is popped afterwards: 10 characters of text
// need a buffer of 11. An empty or failed result gives an empty string. The values reach a C
// variadic call, so strings go in as c_str() and int64_t counts are cast to long long to match
// %lld.
std::string line(const char* format, auto... values) {
  const int size = std::snprintf(nullptr, 0, format, values...);
  if (size <= 0) return {};
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, values...);
  text.pop_back();
  return text;
}

// Whether the file leans on a clamp, and where the clamp-free decoder plays
// it differently.
std::string clamp_line(const Report& report) {
  const models::DecoderModel shown = report.shown_model();
  const ModelFigures& f = report.figures(shown);
  // The two halves of the line can speak of different models: the clamp count is the shown
  // model's, the difference is counted against d.against. Each half tests its count before it uses
  // the first sample, and the second half brings the newline.
  const UnclampedDifference& d = report.unclamped;
  const std::string name(models::model_name(shown));
  const std::string against(models::model_name(d.against));
  const auto at = [&report](int64_t sample) {
    return format_number(static_cast<double>(sample) / report.adpcm_rate, 2);
  };
  std::string text;
  if (f.clamp.count == 0) {
    text = "clamp   none acts under " + name;
  } else {
    text = line("clamp   leans on the %s's clamp: it acts at %lld samples, first at %s s", name.c_str(),
                static_cast<long long>(f.clamp.count), at(f.clamp.first).c_str());
  }
  if (d.count == 0) {
    text += "; the unclamped decoder plays the same samples as " + against + "\n";
  } else {
    text += line("; the unclamped decoder differs from %s at %lld samples, first at %s s\n", against.c_str(),
                 static_cast<long long>(d.count), at(d.first).c_str());
  }
  return text;
}

}  // namespace

std::string format_table(const Report& report) {
  const double rate = report.adpcm_rate;
  // The order here is the order in the table. clamp_by_start is read by position, so entry 0 has
  // to be the start from 0 and entry 1 the start from -2 for the labels to hold.
  const std::vector<Row> rows = {
      {"SNR, whole band", "dB", [](const ModelFigures& f) { return column_figure(f.error.snr_db, 2); }},
      {"SNR, kept band", "dB", [](const ModelFigures& f) { return column_figure(f.error.snr_kept_band_db, 2); }},
      {"segmental SNR", "dB", [](const ModelFigures& f) { return column_figure(f.error.segmental_snr_db, 2); }},
      {"noise-to-mask", "dB", [](const ModelFigures& f) { return column_figure(f.error.noise_to_mask.nmr_db, 2); }},
      {"disturbed", "% frames", [](const ModelFigures& f) { return column_figure(disturbed_percent(f), 1); }},
      {"delay", "samples", [](const ModelFigures& f) { return column_count(f.alignment.delay); }},
      {"delay", "ms", [rate](const ModelFigures& f) { return column_figure(delay_ms(f, rate), 2); }},
      {"gain", "x", [](const ModelFigures& f) { return column_figure(f.alignment.gain, 4); }},
      {"gain", "dB", [](const ModelFigures& f) { return column_figure(gain_db(f), 2); }},
      {"peak", "dBFS", [](const ModelFigures& f) { return column_figure(peak_dbfs(f), 2); }},
      {"at lower limit", "samples", [](const ModelFigures& f) { return column_count(f.levels.at_min); }},
      {"at upper limit", "samples", [](const ModelFigures& f) { return column_count(f.levels.at_max); }},
      {"clamp acts", "samples", [](const ModelFigures& f) { return column_count(f.clamp.count); }},
      {"clamp from 0", "samples", [](const ModelFigures& f) { return column_count(f.clamp_by_start[0].count); }},
      {"clamp from -2", "samples", [](const ModelFigures& f) { return column_count(f.clamp_by_start[1].count); }},
      {"DC, whole", "% FS", [](const ModelFigures& f) { return column_figure(dc_whole_percent(f), 3); }},
      {"DC, worst 1 s", "% FS", [](const ModelFigures& f) { return column_figure(dc_worst_percent(f), 3); }},
  };
  // The longest label, "SNR, whole band", has 15 characters and the longest unit, "% frames", has
  // 8, so both widths leave a space. The figures begin after 16 + 9 = 25 characters.
  constexpr size_t kLabelWidth = 16;
  constexpr size_t kUnitWidth = 9;

  std::string text;
  // The temporaries behind the c_str() pointers live until the end of the whole statement, after
  // line() has copied their text; a pointer stored in a variable beforehand would dangle.
  text += line("source  %s: %s s, %lld samples at %s Hz, peak %s dBFS\n", report.source_name.c_str(),
               format_number(report.source_seconds(), 2).c_str(),
               static_cast<long long>(report.source_samples),
               format_number(report.source_rate, 0).c_str(),
               format_number(to_dbfs(report.source_peak), 2).c_str());
  text += line("ADPCM   %s: %s s, %lld bytes (%lld samples) at %s Hz, encoded for %s\n",
               report.adpcm_name.c_str(), format_number(report.adpcm_seconds(), 2).c_str(),
               static_cast<long long>(report.adpcm_bytes),
               static_cast<long long>(report.adpcm_samples),
               format_number(report.adpcm_rate, 0).c_str(),
               report.encoded_for ? std::string(models::model_name(*report.encoded_for)).c_str()
                                  : "an unknown model");
  text += clamp_line(report);
  text += players_line(report);
  text += line("compared at %s Hz after the best delay and gain, without sub-audio below %s Hz; "
               "kept band below %s Hz; segments of %s ms\n\n",
               format_number(report.adpcm_rate, 0).c_str(), format_number(kSubAudioHz, 0).c_str(),
               format_number(report.kept_band_hz, 0).c_str(),
               format_number(kSegmentSeconds * 1000.0, 0).c_str());
  text += "models, as the players that decode so:\n";
  for (const ModelFigures& f : report.models) {
    text += "  " + pad_right(std::string(models::model_name(f.model)), 11) + std::string(models::row(f.model).players) + "\n";
  }
  text += '\n';
  text += pad_right("", kLabelWidth) + pad_right("", kUnitWidth);
  for (const ModelFigures& f : report.models) {
    std::string name(models::model_name(f.model));
    // An empty encoded_for equals no model, so no column is starred then. The star goes on before
    // the padding and counts towards the 12 characters.
    if (report.encoded_for == f.model) name += "*";
    text += pad_left(name, kColumnWidth);
  }
  text += '\n';
  text += pad_right("plays as", kLabelWidth) + pad_right("", kUnitWidth);
  for (const ModelFigures& f : report.models) text += pad_left(std::string(models::row(f.model).column), kColumnWidth);
  text += '\n';
  for (const Row& row : rows) {
    text += pad_right(row.label, kLabelWidth) + pad_right(row.unit, kUnitWidth);
    for (const ModelFigures& f : report.models) text += pad_left(row.value(f), kColumnWidth);
    text += '\n';
  }
  text += pad_right("limits", kLabelWidth) + pad_right("acc.", kUnitWidth);
  for (const ModelFigures& f : report.models) {
    // The range is joined as text, without the fitting the figures get; -2048..2047 takes 11
    // characters and leaves one space.
    text += pad_left(std::to_string(f.limits.min) + ".." + std::to_string(f.limits.max), kColumnWidth);
  }
  text += '\n';
  if (report.encoded_for) text += "* the model the file was encoded for\n";

  for (const std::string& note : report.notes) text += "note: " + note + '\n';
  return text;
}

}  // namespace voxkiln::report
