#include "model_figures.h"

#include <algorithm>
#include <cmath>

#include "sub_audio.h"

namespace voxkiln::report {

MeasureLengths measure_lengths(double rate) {
  return {std::max<int64_t>(1, std::llround(kSegmentSeconds * rate)), std::max<int64_t>(1, std::llround(rate)),
          std::llround(kMaxDelaySeconds * rate), rate};
}

void accumulator_levels(models::DecoderModel model, std::span<const int32_t> accumulators, float* out) {
  const double full_scale = models::full_scale(model);
  for (size_t n = 0; n < accumulators.size(); ++n) out[n] = static_cast<float>(accumulators[n] / full_scale);
}

std::vector<float> decoded_levels(models::DecoderModel model, std::span<const uint8_t> adpcm) {
  std::vector<int32_t> accumulators;
  accumulators.reserve(adpcm.size() * 2);
  models::ModelState state;
  models::decode_to_accumulators(model, adpcm, state, accumulators);
  std::vector<float> levels(accumulators.size());
  accumulator_levels(model, accumulators, levels.data());
  return levels;
}

ModelFigures measure_model(models::DecoderModel model, std::span<const float> reference,
                           std::span<const uint8_t> adpcm, const MeasureLengths& lengths, ModelSignals& signals) {
  ModelFigures figures;
  figures.model = model;
  figures.limits = models::model_limits(model);
  figures.clamp = models::find_clamp_use(model, adpcm);
  models::ModelState state;
  signals.accumulators.clear();
  signals.accumulators.reserve(adpcm.size() * 2);
  models::decode_to_accumulators(model, adpcm, state, signals.accumulators);
  signals.decoded.resize(signals.accumulators.size());
  accumulator_levels(model, signals.accumulators, signals.decoded.data());
  remove_sub_audio(signals.decoded, lengths.rate);
  figures.alignment = find_alignment(reference, signals.decoded, lengths.max_lag);
  signals.segments = segment_energies(reference, signals.decoded, figures.alignment, lengths.segment);
  figures.error = measure_error(reference, signals.decoded, figures.alignment, signals.segments, lengths.segment);
  figures.levels = measure_levels(signals.accumulators, figures.limits, lengths.dc_window);
  return figures;
}

models::DecoderModel unclamped_compared_with(models::DecoderModel shown) {
  return shown == models::DecoderModel::kClamp10 ? shown : models::DecoderModel::kChip;
}

UnclampedDifference unclamped_difference(models::DecoderModel shown, std::span<const int32_t> compared,
                                         std::span<const int32_t> unclamped) {
  UnclampedDifference difference;
  difference.against = unclamped_compared_with(shown);
  for (size_t n = 0; n < std::min(compared.size(), unclamped.size()); ++n) {
    if (compared[n] == unclamped[n]) continue;
    if (difference.count++ == 0) difference.first = static_cast<int64_t>(n);
  }
  return difference;
}

}  // namespace voxkiln::report
