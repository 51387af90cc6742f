/*
 * Decodes the same ADPCM once per decoder model and measures each result against the source. The
 * reference is filtered once and shared, as are the two work buffers, while the decoder state
 * starts anew for each model. Within a model the order matters: the alignment is found first, and
 * the segment energies and error figures are taken at it.
 */
#include "wasm/figures.h"

#include <algorithm>
#include <cmath>

#include "analysis.h"
#include "sub_audio.h"

namespace voxkiln::web {

std::array<ModelFigures, models::kAllModels.size()> measure_models(std::span<const float> reference,
                                                                    std::span<const uint8_t> adpcm,
                                                                    double rate) {
  // The report's own lengths: 20 ms segments, one-second DC windows, the
  // delay searched a quarter of a second either way.
  const int64_t segment = std::max<int64_t>(1, std::llround(report::kSegmentSeconds * rate));
  // At least one sample, so that a very low rate cannot round the window down to nothing.
  const int64_t dc_window = std::max<int64_t>(1, std::llround(rate));
  const int64_t max_lag = std::llround(report::kMaxDelaySeconds * rate);

  // Sub-audio is left out of both signals, as in the report.
  const std::vector<float> measured_reference = report::without_sub_audio(reference, rate);
  std::array<ModelFigures, models::kAllModels.size()> all;
  std::vector<int32_t> accumulators;
  std::vector<float> decoded;
  for (size_t m = 0; m < models::kAllModels.size(); ++m) {
    ModelFigures& figures = all[m];
    figures.model = models::kAllModels[m];
    figures.limits = models::model_limits(figures.model);
    models::ModelState state;
    accumulators.clear();
    models::decode_to_accumulators(figures.model, adpcm, state, accumulators);
    decoded.resize(accumulators.size());
    for (size_t n = 0; n < accumulators.size(); ++n) {
      // Brings the integer accumulators to the reference's scale, where full scale is 1.0.
      decoded[n] = static_cast<float>(accumulators[n] / report::kFullScale);
    }
    report::remove_sub_audio(decoded, rate);
    figures.alignment = report::find_alignment(measured_reference, decoded, max_lag);
    const std::vector<report::SegmentEnergy> segments =
        report::segment_energies(measured_reference, decoded, figures.alignment, segment);
    figures.error = report::measure_error(measured_reference, decoded, figures.alignment, segments, segment);
    // Measured on the raw accumulators, not on decoded, from which the sub-audio, and any DC with
    // it, has been removed.
    figures.levels = report::measure_levels(accumulators, figures.limits, dc_window);
  }
  return all;
}

}  // namespace voxkiln::web
