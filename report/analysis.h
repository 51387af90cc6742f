// The measurements of a report: an ADPCM stream decoded under each decoder
// model and compared with the sound it was made from.
//
// The source is resampled to the ADPCM's rate with the high-quality
// resampler, then each model's output is aligned with it (best delay and
// gain) and measured. Nothing here reads or writes files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "envelope.h"
#include "model_figures.h"
#include "spectrogram.h"
#include "models/decoder_model.h"

namespace voxkiln::report {

// The sizes of the picture's plots in pixels: the columns of the time axis
// (every plot's) and the rows of the spectrograms.
struct PictureShape {
  int columns = 0;
  int spectrogram_rows = 0;
  bool operator==(const PictureShape&) const = default;
};

// Below this many samples per column the waveforms are drawn sample by
// sample rather than as envelopes.
inline constexpr double kLineModeSamplesPerColumn = 1.5;

struct ReportInput {
  std::span<const float> source;  // mono, full scale 1.0
  double source_rate = 0.0;       // Hz
  std::span<const uint8_t> adpcm; // two codes a byte, the earlier in the low half
  double adpcm_rate = 0.0;        // Hz
  std::optional<models::DecoderModel> encoded_for;  // when known
  std::string source_name;        // for the table and the picture
  std::string adpcm_name;
  // The picture's plots, when there is to be one: what it draws of the
  // signals is gathered as they are measured (PictureSignals below).
  std::optional<PictureShape> picture;
};

// Whether a source and an ADPCM file of these lengths belong to each other:
// lengths within an encoder's padding or a resampler's rounding.
bool lengths_agree(double source_seconds, double adpcm_seconds);

struct Report {
  std::string source_name;
  std::string adpcm_name;
  double source_rate = 0.0;
  int64_t source_samples = 0;
  double adpcm_rate = 0.0;
  int64_t adpcm_bytes = 0;
  int64_t adpcm_samples = 0;
  std::optional<models::DecoderModel> encoded_for;
  double kept_band_hz = 0.0;       // end of the kept band
  int64_t segment_samples = 0;     // samples per 20 ms segment
  int64_t dc_window_samples = 0;   // samples per one-second DC window
  double source_peak = 0.0;        // largest source magnitude, full scale 1.0
  std::array<ModelFigures, models::kAllModels.size()> models{};
  UnclampedDifference unclamped;
  // Things a reader should know before trusting the figures (empty ADPCM,
  // lengths far apart, a silent source, a delay at the search's limit).
  std::vector<std::string> notes;

  double source_seconds() const { return source_rate > 0 ? static_cast<double>(source_samples) / source_rate : 0.0; }
  double adpcm_seconds() const { return adpcm_rate > 0 ? static_cast<double>(adpcm_samples) / adpcm_rate : 0.0; }
  // The model the picture shows and the table marks: the one the file was
  // encoded for, else the chip.
  models::DecoderModel shown_model() const {
    return encoded_for.value_or(models::DecoderModel::kChip);
  }
  const ModelFigures& figures(models::DecoderModel model) const {
    for (const ModelFigures& f : models) {
      if (f.model == model) return f;
    }
    return models[0];
  }
};

// What the picture draws of the shown model's signals, on a time axis of
// `length` samples (the ADPCM's, or the reference's when there is none),
// gathered a block at a time as they are measured: "source" is gain *
// reference at the delay, "decoded" the decoded signal, both without their
// sub-audio (sub_audio.h), as they were compared.
struct PictureSignals {
  PictureShape shape;
  int64_t length = 0;
  std::vector<ColumnRange> source_ranges;
  std::vector<ColumnRange> decoded_ranges;
  // Where the decoder's accumulators sat at the model's limits.
  std::vector<ColumnHits> limit_hits;
  Spectrogram source_spectrogram;
  Spectrogram decoded_spectrogram;
  std::vector<SegmentEnergy> segments;
  // Whole, when the time axis has fewer than kLineModeSamplesPerColumn
  // samples a column (else empty).
  std::vector<float> source;
  std::vector<float> decoded;

  bool line_mode() const { return static_cast<double>(length) < kLineModeSamplesPerColumn * shape.columns; }
};

struct Analysis {
  Report report;
  std::optional<PictureSignals> picture;  // when ReportInput::picture is set
};

// Thrown for rates that are not finite and positive.
class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Measures every model, side by side on the processors there are. No long
// decoded signal is held whole (measure_model keeps one of at most
// kKeptSignalSamples between its passes): beside the source and its copy at
// the ADPCM's rate, what is held grows with the picture's size, not with the
// ADPCM's length (but for the picture's segment energies, 16 bytes each
// 20 ms).
Analysis analyse(const ReportInput& input);

}  // namespace voxkiln::report
