/*
 * Decodes an ADPCM stream under a decoder model and measures the result. Accumulators come out
 * block by block, are scaled to the model's full scale, lose their sub-audio in a filter and go on
 * to sinks. measure_model() wraps that chain as a repeatable pass, which the alignment search and
 * then the error meter run, while the levels are taken from the first pass only. A separate
 * comparison decodes the stream twice in step to find where a clamp changes the samples.
 */
#include "model_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sub_audio.h"

namespace voxkiln::report {
namespace {

// The ADPCM is decoded this many bytes at a time.
constexpr size_t kDecodeBlockBytes = size_t{1} << 16;

// `adpcm` under `model` a block of kDecodeBlockBytes at a time: each
// block's accumulators to `use`.
template <typename Use>
void decode_in_blocks(models::DecoderModel model, std::span<const uint8_t> adpcm, Use&& use) {
  // One state runs through all blocks, so the cuts leave no trace in the samples. The buffer is
  // reused, so the span given to `use` holds good only during that call.
  models::ModelState state = models::start_state(model);
  std::vector<int32_t> block;
  for (size_t begin = 0; begin < adpcm.size(); begin += kDecodeBlockBytes) {
    block.clear();
    models::decode_to_accumulators(model, adpcm.subspan(begin, std::min(kDecodeBlockBytes, adpcm.size() - begin)),
                                   state, block);
    use(std::span<const int32_t>(block));
  }
}

}  // namespace

// At 8000 Hz this gives segments of 160 samples, a DC window of 8000 and a largest lag of 2000.
// Segment and window are kept at 1 or more for very low rates.
MeasureLengths measure_lengths(double rate) {
  return {std::max<int64_t>(1, std::llround(kSegmentSeconds * rate)), std::max<int64_t>(1, std::llround(rate)),
          std::llround(kMaxDelaySeconds * rate), rate, kKeptSignalSamples};
}

void accumulator_levels(models::DecoderModel model, std::span<const int32_t> accumulators, float* out) {
  const double full_scale = models::full_scale(model);
  // With a full scale of 2048, an accumulator of -1024 becomes -0.5.
  for (size_t n = 0; n < accumulators.size(); ++n) out[n] = static_cast<float>(accumulators[n] / full_scale);
}

std::vector<float> decoded_levels(models::DecoderModel model, std::span<const uint8_t> adpcm) {
  std::vector<int32_t> accumulators;
  // Each byte holds two 4-bit codes and each code gives one sample.
  accumulators.reserve(adpcm.size() * 2);
  models::ModelState state = models::start_state(model);
  models::decode_to_accumulators(model, adpcm, state, accumulators);
  std::vector<float> levels(accumulators.size());
  accumulator_levels(model, accumulators, levels.data());
  return levels;
}

void decode_without_sub_audio(models::DecoderModel model, std::span<const uint8_t> adpcm, double rate,
                              const SignalSink& sink, const AccumulatorSink& accumulators) {
  SubAudioFilter filter(rate);
  std::vector<float> levels;
  std::vector<float> ready;
  // The filter looks ahead, so a push may release nothing yet; the sink is then not called. The
  // buffer is cleared after each call, so a sink must copy what it wants to keep.
  const auto give = [&] {
    if (!ready.empty()) sink(ready);
    ready.clear();
  };
  decode_in_blocks(model, adpcm, [&](std::span<const int32_t> block) {
    if (accumulators) accumulators(block);
    levels.resize(block.size());
    accumulator_levels(model, block, levels.data());
    filter.push(levels, ready);
    give();
  });
  // Releases the samples the filter still holds back for its look-ahead; without it the signal
  // would lack its end.
  filter.finish(ready);
  give();
}

ModelFigures measure_model(models::DecoderModel model, const AlignmentReference& reference,
                           std::span<const uint8_t> adpcm, const MeasureLengths& lengths, ModelSignals& signals) {
  ModelFigures figures;
  figures.model = model;
  figures.limits = models::model_limits(model);
  figures.clamp = models::find_clamp_use(model, adpcm);
  for (size_t s = 0; s < std::size(models::kStarts); ++s) {
    figures.clamp_by_start[s] = models::find_clamp_use(model, adpcm, models::kStarts[s]);
  }
  const int64_t length = 2 * static_cast<int64_t>(adpcm.size());
  // The levels are measured on the accumulators of the first pass, whichever
  // it is (the alignment makes none against an empty reference).
  LevelMeter levels(figures.limits, lengths.dc_window, length);
  const AccumulatorSink measure_levels = [&](std::span<const int32_t> block) {
    levels.add(block);
    if (signals.watch_accumulators) signals.watch_accumulators(block);
  };
  // A short enough signal is kept as the first pass hands it on and handed
  // on again whole by the later ones (every measure takes any blocks).
  const bool keep = length <= lengths.max_kept;
  std::vector<float> kept;
  bool first_pass = true;
  // One run hands the whole decoded signal to a sink. The first run also fills the levels and, for
  // a short signal, `kept`; later runs replay `kept` or decode afresh.
  const SignalPass decoded = [&](const SignalSink& sink) {
    if (keep && !first_pass) {
      if (!kept.empty()) sink(kept);
      return;
    }
    if (keep) kept.reserve(static_cast<size_t>(length));
    const SignalSink keep_and_sink = [&](std::span<const float> block) {
      kept.insert(kept.end(), block.begin(), block.end());
      sink(block);
    };
    // Only the first pass gets the level sink; passing it again would count every sample twice and
    // call the accumulator watcher again.
    decode_without_sub_audio(model, adpcm, lengths.rate, keep ? keep_and_sink : sink,
                             first_pass ? measure_levels : AccumulatorSink{});
    first_pass = false;
  };
  // The alignment comes first because the error meter is built with its result.
  figures.alignment = find_alignment(reference, decoded, length, lengths.max_lag);
  ErrorMeter error(reference.samples(), figures.alignment, lengths.segment, lengths.rate, signals.keep_segments);
  // With an empty reference this is the first pass, so the levels are complete only after it and
  // must not be read earlier.
  decoded([&](std::span<const float> block) {
    error.add(block);
    if (signals.watch_decoded) signals.watch_decoded(block);
  });
  figures.error = error.figures();
  figures.levels = levels.figures();
  signals.segments = error.take_segments();
  return figures;
}

models::DecoderModel unclamped_compared_with(models::DecoderModel shown) {
  return shown == models::DecoderModel::kClamp10 ? shown : models::DecoderModel::kChip;
}

UnclampedDifference unclamped_difference(models::DecoderModel shown, std::span<const uint8_t> adpcm) {
  UnclampedDifference difference;
  difference.against = unclamped_compared_with(shown);
  models::ModelState compared_state = models::start_state(difference.against);
  models::ModelState unclamped_state = models::start_state(models::DecoderModel::kUnclamped);
  // The two start apart by the difference of their start values, which no
  // clamp acting keeps between them for good.
  const int32_t offset = unclamped_state.accumulator - compared_state.accumulator;
  std::vector<int32_t> compared;
  std::vector<int32_t> unclamped;
  int64_t at = 0;
  for (size_t begin = 0; begin < adpcm.size(); begin += kDecodeBlockBytes) {
    const std::span<const uint8_t> block = adpcm.subspan(begin, std::min(kDecodeBlockBytes, adpcm.size() - begin));
    compared.clear();
    unclamped.clear();
    models::decode_to_accumulators(difference.against, block, compared_state, compared);
    models::decode_to_accumulators(models::DecoderModel::kUnclamped, block, unclamped_state, unclamped);
    // Both decoders got the same bytes, so equal indices are the same moment. `at` runs on across
    // blocks, and it advances in the loop header so that the `continue` below does not skip it.
    for (size_t n = 0; n < std::min(compared.size(), unclamped.size()); ++n, ++at) {
      if (compared[n] + offset == unclamped[n]) continue;
      // Only the first difference finds the count at 0 and sets the index; without one it stays
      // -1.
      if (difference.count++ == 0) difference.first = at;
    }
  }
  return difference;
}

}  // namespace voxkiln::report
