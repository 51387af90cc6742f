// The figures of one decoder model: an ADPCM stream decoded under the model
// and measured against its reference (the source at the ADPCM's rate) with
// the report's measures. The command line's report and the page both
// measure this way.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "alignment.h"
#include "error_measures.h"
#include "level_measures.h"
#include "signal_pass.h"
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
  models::ClampUse clamp;  // where the model's own clamp acts, from the model's start
  // The same from each start players use (models::kStarts: 0, -2).
  std::array<models::ClampUse, std::size(models::kStarts)> clamp_by_start{};

  // The model's full scale in accumulator units (2048 for the 12-bit
  // models, 512 for clamp10): levels count from it.
  double full_scale() const { return -static_cast<double>(limits.min); }
};

// Where the clamp-free decoder's samples differ from those of the model the
// file is judged by, the difference of their start values aside.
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

// A decoded signal of at most this many samples (16 MB of floats, four and
// a half minutes at 15625 Hz) is decoded and filtered once, in the measures'
// first pass, and kept for their later passes; a longer one is decoded again
// for each pass, so that what a model holds stays bounded. The report
// measures its models side by side: up to four such signals at once, 64 MB.
// (The page measures one model per worker and keeps up to four times as
// much.)
inline constexpr int64_t kKeptSignalSamples = int64_t{1} << 22;

// The report's lengths at a rate: 20 ms segments, one-second DC windows,
// the delay searched kMaxDelaySeconds either way; the rate itself; and the
// longest decoded signal kept between the measures' passes.
struct MeasureLengths {
  int64_t segment = 1;
  int64_t dc_window = 1;
  int64_t max_lag = 0;
  double rate = 0.0;
  int64_t max_kept = kKeptSignalSamples;
};
MeasureLengths measure_lengths(double rate);

using AccumulatorSink = std::function<void(std::span<const int32_t>)>;

// What measure_model gives beside the figures. A long decoded signal is
// never held whole: it is decoded again for each pass the measures make
// (one of at most MeasureLengths::max_kept samples is kept between them),
// and whoever wants more of it than the figures (the picture) watches a
// pass.
struct ModelSignals {
  // When set, given the decoder's accumulators a block at a time, in order,
  // in the pass that measures the levels.
  AccumulatorSink watch_accumulators;
  // When set, given the decoded signal on the source's scale without its
  // sub-audio a block at a time, in order, in the pass that measures the
  // error (after the alignment).
  SignalSink watch_decoded;
  // Whether the segment energies are left in `segments` (16 bytes each
  // 20 ms).
  bool keep_segments = false;
  std::vector<SegmentEnergy> segments;
};

// Accumulator values under `model` on the source's scale: each over the
// model's full scale. `out` holds accumulators.size() values.
void accumulator_levels(models::DecoderModel model, std::span<const int32_t> accumulators, float* out);

// `adpcm` decoded under `model` from the reset state, on the source's scale.
std::vector<float> decoded_levels(models::DecoderModel model, std::span<const uint8_t> adpcm);

// The same without its sub-audio (as remove_sub_audio at `rate` leaves it),
// given to `sink` a block at a time, in order; held only a block and the
// high-pass's look-ahead at a time. The decoder's accumulators go to
// `accumulators`, when set, as they are decoded.
void decode_without_sub_audio(models::DecoderModel model, std::span<const uint8_t> adpcm, double rate,
                              const SignalSink& sink, const AccumulatorSink& accumulators = {});

// `adpcm` decoded under `model` and measured against `reference` (the
// source at the ADPCM's rate), which must be without its sub-audio
// (remove_sub_audio): the decoded signal loses its own before they are
// compared, so that a DC offset or drift an encoder removes on purpose is no
// error. The levels (DC included) are the accumulator's own. The stream is
// decoded a block at a time in each of the measures' passes (where the
// clamp acts; the alignment's two, the first of which also measures the
// levels; the error): what is held does not grow with its length (but for
// the segments, when kept). A stream of at most lengths.max_kept samples is
// decoded in the first pass only, its signal kept for the others: the same
// figures, to the bit, sooner.
ModelFigures measure_model(models::DecoderModel model, const AlignmentReference& reference,
                           std::span<const uint8_t> adpcm, const MeasureLengths& lengths, ModelSignals& signals);

}  // namespace voxkiln::report
