#include "analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "best/hq_resampler.h"
#include "sub_audio.h"

namespace voxkiln::report {
namespace {

// Lengths further apart than this (and than kLengthToleranceFraction of the
// longer one) are worth a note: more than an encoder's padding or a
// resampler's rounding.
constexpr double kLengthToleranceSeconds = 0.05;
constexpr double kLengthToleranceFraction = 0.02;

std::string format_seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

size_t model_index(models::DecoderModel model) {
  for (size_t m = 0; m < models::kAllModels.size(); ++m) {
    if (models::kAllModels[m] == model) return m;
  }
  return 0;
}

void add_notes(Report& report) {
  if (report.adpcm_bytes == 0) report.notes.push_back("the ADPCM file is empty: nothing to measure");
  if (report.source_samples == 0) report.notes.push_back("the source is empty");
  else if (report.source_peak == 0.0) report.notes.push_back("the source is silent: no SNR can be measured");

  const double source_seconds = report.source_seconds();
  const double adpcm_seconds = report.adpcm_seconds();
  if (report.adpcm_bytes > 0 && report.source_samples > 0 && !lengths_agree(source_seconds, adpcm_seconds)) {
    if (source_seconds < adpcm_seconds) {
      report.notes.push_back("the source lasts " + format_seconds(source_seconds) +
                             " but the ADPCM " + format_seconds(adpcm_seconds) +
                             ": past the source's end its error is the ADPCM itself");
    } else {
      report.notes.push_back("the ADPCM lasts " + format_seconds(adpcm_seconds) +
                             " but the source " + format_seconds(source_seconds) +
                             ": the figures cover the ADPCM's length only");
    }
  }

  const int64_t max_lag = measure_lengths(report.adpcm_rate).max_lag;
  const ModelFigures& shown = report.figures(report.shown_model());
  // Below 0 dB the decoded sound is further from the source than silence
  // would be: most often the wrong file or the wrong rate.
  if (report.adpcm_bytes > 0 && report.source_peak > 0.0 && !(shown.error.snr_db > 0.0)) {
    report.notes.push_back("the ADPCM hardly resembles the source (SNR not above 0 dB): check that the "
                           "files belong together and that the ADPCM's rate is right");
  }
  if (max_lag > 0 && std::llabs(shown.alignment.delay) >= max_lag && shown.alignment.gain != 0.0) {
    report.notes.push_back("the best delay is at the search's limit (" +
                           format_seconds(kMaxDelaySeconds) +
                           "): the two files may not belong together");
  }
}

}  // namespace

bool lengths_agree(double source_seconds, double adpcm_seconds) {
  const double difference = std::abs(source_seconds - adpcm_seconds);
  return difference <= kLengthToleranceSeconds ||
         difference <= kLengthToleranceFraction * std::max(source_seconds, adpcm_seconds);
}

const ModelFigures& Report::figures(models::DecoderModel model) const {
  for (const ModelFigures& figures : models) {
    if (figures.model == model) return figures;
  }
  return models[0];
}

Analysis analyse(const ReportInput& input) {
  if (!std::isfinite(input.source_rate) || input.source_rate <= 0.0) {
    throw ReportError("the source's rate must be positive");
  }
  if (!std::isfinite(input.adpcm_rate) || input.adpcm_rate <= 0.0) {
    throw ReportError("the ADPCM rate must be positive");
  }
  Analysis analysis;
  Report& report = analysis.report;
  report.source_name = input.source_name;
  report.adpcm_name = input.adpcm_name;
  report.source_rate = input.source_rate;
  report.source_samples = static_cast<int64_t>(input.source.size());
  report.adpcm_rate = input.adpcm_rate;
  report.adpcm_bytes = static_cast<int64_t>(input.adpcm.size());
  report.adpcm_samples = 2 * report.adpcm_bytes;
  report.encoded_for = input.encoded_for;
  report.kept_band_hz = kKeptBandFraction * input.adpcm_rate / 2.0;
  const MeasureLengths lengths = measure_lengths(input.adpcm_rate);
  report.segment_samples = lengths.segment;
  report.dc_window_samples = lengths.dc_window;
  // A float file may hold NaN or infinities: they count as silence, so that
  // one bad sample does not turn every figure into NaN. The source is copied
  // only then; a long file is large.
  int64_t non_finite = 0;
  for (const float sample : input.source) {
    if (std::isfinite(sample)) {
      report.source_peak = std::max(report.source_peak, double{std::abs(sample)});
    } else {
      ++non_finite;
    }
  }
  std::vector<float> cleaned;
  std::span<const float> source = input.source;
  if (non_finite > 0) {
    cleaned.assign(input.source.begin(), input.source.end());
    for (float& sample : cleaned) {
      if (!std::isfinite(sample)) sample = 0.0f;
    }
    source = cleaned;
    report.notes.push_back(std::to_string(non_finite) +
                           " source samples are not finite numbers and count as silence");
  }

  if (input.source_rate == input.adpcm_rate) {
    analysis.reference.assign(source.begin(), source.end());
  } else if (!source.empty()) {
    try {
      analysis.reference = best::resample_hq(source, input.source_rate, input.adpcm_rate);
    } catch (const best::ResamplerError& error) {
      throw ReportError(std::string("cannot resample the source: ") + error.what());
    }
  }

  // The reference and each model's decoded signal (in measure_model) lose
  // their sub-audio before they are compared; the picture shows them so.
  remove_sub_audio(analysis.reference, report.adpcm_rate);
  const size_t shown = model_index(report.shown_model());
  std::vector<size_t> order;
  for (size_t m = 0; m < models::kAllModels.size(); ++m) {
    if (m != shown) order.push_back(m);
  }
  order.push_back(shown);
  for (const size_t m : order) {
    ModelSignals signals;
    signals.keep_accumulators = input.keep_signals && m == shown;
    report.models[m] = measure_model(models::kAllModels[m], analysis.reference, input.adpcm, lengths, signals);
    if (signals.keep_accumulators) {
      analysis.shown_accumulators = std::move(signals.accumulators);
      analysis.shown_decoded = std::move(signals.decoded);
      analysis.shown_segments = std::move(signals.segments);
    }
  }
  if (!input.keep_signals) analysis.reference = {};
  report.unclamped = unclamped_difference(report.shown_model(), input.adpcm);
  add_notes(report);
  return analysis;
}

}  // namespace voxkiln::report
