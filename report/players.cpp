/*
 * Turns the clamp figures of each model and the table of model rules into verdicts and a line of
 * advice. player_verdicts judges the report's models against the one the file was made for, with
 * same_path as the test of equal decoding rules; players_line sorts the verdicts into lists and
 * adds a --model hint from narrowest_alike. All of it is worked out from the report and the model
 * rows, with nothing kept between calls.
 */
#include "players.h"

#include <cstdio>

namespace voxkiln::report {

bool same_path(models::DecoderModel a, models::DecoderModel b) {
  const models::ModelRow& x = models::row(a);
  const models::ModelRow& y = models::row(b);
  // Only leaking or not counts here: two models with different accumulator rules that both do not
  // leak, or with different limits, are still on one path.
  const auto leaks = [](const models::ModelRow& r) { return r.accumulator == models::AccumulatorRule::kLeak; };
  return x.delta == y.delta && x.index_change == y.index_change && leaks(x) == leaks(y);
}

models::DecoderModel narrowest_alike(models::DecoderModel model) {
  models::DecoderModel narrowest = model;
  for (const models::DecoderModel player : models::kAllModels) {
    const models::ModelRow& r = models::row(player);
    // The strict < keeps the earlier model on a tie, and `model` itself when no clamped player of
    // its path is narrower. Limits of -2048..2047 (a width of 4095) would replace -32768..32767
    // (65535).
    if (same_path(r.model, model) && models::has_clamp(r.model) &&
        r.limits.max - r.limits.min < models::model_limits(narrowest).max - models::model_limits(narrowest).min) {
      narrowest = r.model;
    }
  }
  return narrowest;
}

std::vector<PlayerVerdict> player_verdicts(const Report& report) {
  const models::DecoderModel made_for = report.shown_model();
  // A file that leans on its model's clamp goes elsewhere on every decoder
  // whose limits are not that model's.
  const bool leans = report.figures(made_for).clamp.count > 0;
  std::vector<PlayerVerdict> verdicts;
  for (const ModelFigures& f : report.models) {
    PlayerVerdict v;
    v.model = f.model;
    v.clips = f.clamp.count > 0;
    v.first_clip = f.clamp.first;
    v.drifts = !same_path(f.model, made_for) ||
               (leans && (f.limits != models::model_limits(made_for) || !models::has_clamp(f.model)));
    verdicts.push_back(v);
  }
  return verdicts;
}

std::string players_line(const Report& report) {
  std::string clip;
  std::string drift;
  std::string right;
  const auto add = [](std::string& list, const std::string& item) { list += (list.empty() ? "" : ", ") + item; };
  for (const PlayerVerdict& v : player_verdicts(report)) {
    const std::string name(models::model_name(v.model));
    // A player can be in both lists, clipping and drifting; only one that does neither plays the
    // file right. Sample 31250 at a rate of 15625 reads "from 2.00 s".
    if (v.clips) {
      char at[64];
      std::snprintf(at, sizeof at, " from %.2f s", static_cast<double>(v.first_clip) / report.adpcm_rate);
      add(clip, name + at);
    }
    if (v.drifts) add(drift, name);
    if (!v.clips && !v.drifts) add(right, name);
  }
  std::string text = "players ";
  text += right.empty() ? "none plays it right" : "plays right on " + right;
  if (!clip.empty()) text += "; clips on " + clip;
  if (!drift.empty()) text += "; drifts on " + drift;
  // The advice: the narrowest model of the file's own path plays unclipped on
  // every player of that path; the others need files of their own.
  const models::DecoderModel made_for = report.shown_model();
  const models::DecoderModel advice = narrowest_alike(made_for);
  std::string alike;
  std::string others;
  for (const models::DecoderModel player : models::kAllModels) {
    const models::ModelRow& r = models::row(player);
    add(same_path(r.model, made_for) ? alike : others, std::string(r.name));
  }
  if (!clip.empty() || !drift.empty()) {
    text += "; --model " + std::string(models::model_name(advice)) + " plays right on " + alike;
    if (!others.empty()) text += "; " + others + " each need a file of their own (--model NAME)";
  }
  return text + "\n";
}

}  // namespace voxkiln::report
