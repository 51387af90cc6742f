// The figures of one decoder model: an ADPCM stream decoded under the model
// and measured against its reference (the source at the ADPCM's rate) with
// the report's measures. The command line's report and the page both
// measure this way.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "alignment.h"
#include "error_measures.h"
#include "level_measures.h"
#include "models/decoder_model.h"

namespace voxkiln::report {

// The delay search covers this much either way, at the ADPCM's rate.
inline constexpr double kMaxDelaySeconds = 0.25;

struct ModelFigures {
  models::DecoderModel model = models::DecoderModel::kChip;
  models::ModelLimits limits{};
  Alignment alignment;
  ErrorFigures error;
  LevelFigures levels;
  models::ClampUse clamp;  // where the model's own clamp acts

  // The model's full scale in accumulator units (2048 for the 12-bit
  // models, 512 for clamp10): levels count from it.
  double full_scale() const { return -static_cast<double>(limits.min); }
};

// Where the clamp-free decoder's samples differ from those of the model the
// file is judged by.
struct UnclampedDifference {
  models::DecoderModel against = models::DecoderModel::kChip;
  int64_t count = 0;
  int64_t first = -1;  // sample index, -1 for none
};

// The model the clamp-free decoder is compared with for a file judged by
// `shown`: that model when it is the chip or clamp10, else the chip (a leak
// differs everywhere; the clamp-free model is itself).
models::DecoderModel unclamped_compared_with(models::DecoderModel shown);

// Where the clamp-free decoder's accumulators differ from those of
// unclamped_compared_with(shown) on `adpcm`: the two are decoded side by
// side a block at a time, neither kept whole.
UnclampedDifference unclamped_difference(models::DecoderModel shown, std::span<const uint8_t> adpcm);

// The report's lengths at a rate: 20 ms segments, one-second DC windows,
// the delay searched kMaxDelaySeconds either way; and the rate itself.
struct MeasureLengths {
  int64_t segment = 1;
  int64_t dc_window = 1;
  int64_t max_lag = 0;
  double rate = 0.0;
};
MeasureLengths measure_lengths(double rate);

// The signals behind one model's figures, which the picture draws.
struct ModelSignals {
  // Whether measure_model leaves the accumulators here: the figures need
  // only the decoded signal whole, and a long file's accumulators are large.
  bool keep_accumulators = true;
  // The decoder's, in its own units, clipped to 16 bits: every model's
  // limits lie within.
  std::vector<int16_t> accumulators;
  std::vector<float> decoded;         // the same on the source's scale, without sub-audio
  std::vector<SegmentEnergy> segments;
};

// Accumulator values under `model` on the source's scale: each over the
// model's full scale. `out` holds accumulators.size() values.
void accumulator_levels(models::DecoderModel model, std::span<const int32_t> accumulators, float* out);

// `adpcm` decoded under `model` from the reset state, on the source's scale.
std::vector<float> decoded_levels(models::DecoderModel model, std::span<const uint8_t> adpcm);

// `adpcm` decoded under `model` and measured against `reference`, which
// must be without its sub-audio (remove_sub_audio): the decoded signal loses
// its own before they are compared, so that a DC offset or drift an encoder
// removes on purpose is no error. The levels (DC included) are the
// accumulator's own, measured as the stream is decoded a block at a time.
// The signals are left in `signals`.
ModelFigures measure_model(models::DecoderModel model, std::span<const float> reference,
                           std::span<const uint8_t> adpcm, const MeasureLengths& lengths, ModelSignals& signals);

}  // namespace voxkiln::report
