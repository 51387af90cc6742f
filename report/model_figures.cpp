#include "model_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sub_audio.h"

namespace voxkiln::report {
namespace {

// The ADPCM is decoded this many bytes at a time: the levels are measured on
// the way, and only the decoded signal is kept whole.
constexpr size_t kDecodeBlockBytes = size_t{1} << 16;

// The accumulators are kept in 16 bits, clipped there (ModelSignals): every
// model's limits lie within, so the limits they reach are kept.
static_assert([] {
  for (const models::DecoderModel model : models::kAllModels) {
    const models::ModelLimits limits = models::model_limits(model);
    if (limits.min < INT16_MIN || limits.max > INT16_MAX) return false;
  }
  return true;
}());

}  // namespace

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
  const int64_t length = 2 * static_cast<int64_t>(adpcm.size());
  LevelMeter levels(figures.limits, lengths.dc_window, length);
  signals.accumulators.clear();
  if (signals.keep_accumulators) signals.accumulators.reserve(static_cast<size_t>(length));
  signals.decoded.clear();
  signals.decoded.reserve(static_cast<size_t>(length));
  models::ModelState state;
  std::vector<int32_t> block;
  for (size_t begin = 0; begin < adpcm.size(); begin += kDecodeBlockBytes) {
    block.clear();
    models::decode_to_accumulators(model, adpcm.subspan(begin, std::min(kDecodeBlockBytes, adpcm.size() - begin)),
                                   state, block);
    levels.add(block);
    const size_t at = signals.decoded.size();
    signals.decoded.resize(at + block.size());
    accumulator_levels(model, block, signals.decoded.data() + at);
    if (signals.keep_accumulators) {
      for (const int32_t value : block) signals.accumulators.push_back(static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)));
    }
  }
  remove_sub_audio(signals.decoded, lengths.rate);
  figures.alignment = find_alignment(reference, signals.decoded, lengths.max_lag);
  signals.segments = segment_energies(reference, signals.decoded, figures.alignment, lengths.segment);
  figures.error = measure_error(reference, signals.decoded, figures.alignment, signals.segments, lengths.segment);
  figures.levels = levels.figures();
  return figures;
}

models::DecoderModel unclamped_compared_with(models::DecoderModel shown) {
  return shown == models::DecoderModel::kClamp10 ? shown : models::DecoderModel::kChip;
}

UnclampedDifference unclamped_difference(models::DecoderModel shown, std::span<const uint8_t> adpcm) {
  UnclampedDifference difference;
  difference.against = unclamped_compared_with(shown);
  models::ModelState compared_state;
  models::ModelState unclamped_state;
  std::vector<int32_t> compared;
  std::vector<int32_t> unclamped;
  int64_t at = 0;
  for (size_t begin = 0; begin < adpcm.size(); begin += kDecodeBlockBytes) {
    const std::span<const uint8_t> block = adpcm.subspan(begin, std::min(kDecodeBlockBytes, adpcm.size() - begin));
    compared.clear();
    unclamped.clear();
    models::decode_to_accumulators(difference.against, block, compared_state, compared);
    models::decode_to_accumulators(models::DecoderModel::kUnclamped, block, unclamped_state, unclamped);
    for (size_t n = 0; n < std::min(compared.size(), unclamped.size()); ++n, ++at) {
      if (compared[n] == unclamped[n]) continue;
      if (difference.count++ == 0) difference.first = at;
    }
  }
  return difference;
}

}  // namespace voxkiln::report
