#include "analysis.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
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
// The larger of the two limits decides: up to 2.5 s the fixed 0.05 s, above that the fraction, so
// 10 s files may differ by 0.2 s without a note.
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

// measure(0) .. measure(count - 1), side by side on up to as many threads
// as there are processors; the first exception any of them throws is
// thrown here once all are done. Each model's figures come from its own
// passes only: the same whatever the number of threads.
void for_each_in_parallel(size_t count, const std::function<void(size_t)>& measure) {
  std::atomic<size_t> next{0};
  std::vector<std::exception_ptr> errors(count);
  const auto work = [&] {
    for (size_t i = next++; i < count; i = next++) {
      try {
        measure(i);
      } catch (...) {
        errors[i] = std::current_exception();
      }
    }
  };
  {
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), count);
    std::vector<std::jthread> helpers;
    for (size_t t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // fewer threads: this one does the rest
      }
    }
    work();
  }
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

// What the picture draws of one signal, gathered a block at a time: its
// envelope, its spectrogram (of `length` samples) and, on a time axis too
// short for an envelope, the samples themselves into `samples`.
class PictureTrack {
 public:
  PictureTrack(const PictureSignals& picture, int64_t length, double rate, std::vector<float>& samples)
      : ranges_(picture.length, picture.shape.columns),
        spectrogram_(length, rate, picture.shape.columns, picture.shape.spectrogram_rows),
        samples_(picture.line_mode() ? &samples : nullptr) {}

  void add(std::span<const float> block) {
    ranges_.add(block);
    spectrogram_.add(block);
    if (samples_) samples_->insert(samples_->end(), block.begin(), block.end());
  }

  void finish(std::vector<ColumnRange>& ranges, Spectrogram& spectrogram) {
    ranges = ranges_.ranges();
    spectrogram = spectrogram_.finish();
  }

 private:
  ColumnRangeMeter ranges_;
  SpectrogramMeter spectrogram_;
  std::vector<float>* samples_;
};

// The shown model measured, its accumulators and decoded signal gathered
// for the picture as the measures' passes go by.
ModelFigures measure_for_picture(models::DecoderModel model, const AlignmentReference& reference,
                                 std::span<const uint8_t> adpcm, const MeasureLengths& lengths,
                                 PictureSignals& picture) {
  const models::ModelLimits limits = models::model_limits(model);
  ColumnHitMeter hits(picture.length, picture.shape.columns, limits.min, limits.max);
  PictureTrack decoded(picture, 2 * static_cast<int64_t>(adpcm.size()), lengths.rate, picture.decoded);
  ModelSignals signals;
  signals.keep_segments = true;
  signals.watch_accumulators = [&](std::span<const int32_t> block) { hits.add(block); };
  signals.watch_decoded = [&](std::span<const float> block) { decoded.add(block); };
  const ModelFigures figures = measure_model(model, reference, adpcm, lengths, signals);
  picture.limit_hits = hits.hits();
  decoded.finish(picture.decoded_ranges, picture.decoded_spectrogram);
  picture.segments = std::move(signals.segments);
  return figures;
}

// The source as the plots show it, gain * reference at the delay over the
// time axis, made and gathered a block at a time.
void add_source(PictureSignals& picture, std::span<const float> reference, const Alignment& alignment,
                double rate) {
  constexpr int64_t kBlock = int64_t{1} << 16;
  PictureTrack source(picture, picture.length, rate, picture.source);
  std::vector<float> block;
  for (int64_t begin = 0; begin < picture.length; begin += kBlock) {
    block.resize(static_cast<size_t>(std::min(kBlock, picture.length - begin)));
    for (size_t i = 0; i < block.size(); ++i) {
      block[i] = static_cast<float>(alignment.gain *
                                    aligned_reference(reference, alignment, begin + static_cast<int64_t>(i)));
    }
    source.add(block);
  }
  source.finish(picture.source_ranges, picture.source_spectrogram);
}

}  // namespace

bool lengths_agree(double source_seconds, double adpcm_seconds) {
  const double difference = std::abs(source_seconds - adpcm_seconds);
  return difference <= kLengthToleranceSeconds ||
         difference <= kLengthToleranceFraction * std::max(source_seconds, adpcm_seconds);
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

  std::vector<float> reference;
  if (input.source_rate == input.adpcm_rate) {
    reference.assign(source.begin(), source.end());
  } else if (!source.empty()) {
    try {
      reference = best::resample_hq(source, input.source_rate, input.adpcm_rate);
    } catch (const best::ResamplerError& error) {
      throw ReportError(std::string("cannot resample the source: ") + error.what());
    }
  }

  // The reference and each model's decoded signal (in measure_model) lose
  // their sub-audio before they are compared; the picture shows them so.
  remove_sub_audio(reference, report.adpcm_rate);
  const size_t shown = model_index(report.shown_model());
  if (input.picture) {
    PictureSignals& picture = analysis.picture.emplace();
    picture.shape = *input.picture;
    picture.length = report.adpcm_samples > 0 ? report.adpcm_samples : static_cast<int64_t>(reference.size());
  }
  const AlignmentReference aligned_with(reference);
  for_each_in_parallel(models::kAllModels.size(), [&](size_t m) {
    if (analysis.picture && m == shown) {
      report.models[m] =
          measure_for_picture(models::kAllModels[m], aligned_with, input.adpcm, lengths, *analysis.picture);
    } else {
      ModelSignals signals;
      report.models[m] = measure_model(models::kAllModels[m], aligned_with, input.adpcm, lengths, signals);
    }
  });
  if (analysis.picture) {
    const bool no_adpcm = report.adpcm_samples == 0;
    add_source(*analysis.picture, reference, no_adpcm ? Alignment{0, 1.0} : report.models[shown].alignment,
               report.adpcm_rate);
  }
  report.unclamped = unclamped_difference(report.shown_model(), input.adpcm);
  add_notes(report);
  return analysis;
}

}  // namespace voxkiln::report
