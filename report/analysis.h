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

#include "model_figures.h"
#include "models/decoder_model.h"

namespace voxkiln::report {

struct ReportInput {
  std::span<const float> source;  // mono, full scale 1.0
  double source_rate = 0.0;       // Hz
  std::span<const uint8_t> adpcm; // two codes a byte, the earlier in the low half
  double adpcm_rate = 0.0;        // Hz
  std::optional<models::DecoderModel> encoded_for;  // when known
  std::string source_name;        // for the table and the picture
  std::string adpcm_name;
  // Whether the signals behind the figures are kept for the picture
  // (Analysis below); without them a long file's report needs much less.
  bool keep_signals = true;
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
  const ModelFigures& figures(models::DecoderModel model) const;
};

// The signals behind a report, for the picture; empty unless
// ReportInput::keep_signals.
struct Analysis {
  Report report;
  // The source at the ADPCM's rate and, below, the shown model's decoded
  // signal, both without their sub-audio (sub_audio.h), as they were compared.
  std::vector<float> reference;
  // The shown model's accumulator values, and the same on the source's
  // scale (divided by the model's full scale) without sub-audio.
  // Clipped to 16 bits (the clamp-free model may leave them): the picture
  // only marks where they reach the model's limits, which lie within.
  std::vector<int16_t> shown_accumulators;
  std::vector<float> shown_decoded;
  // Segment energies of the shown model.
  std::vector<SegmentEnergy> shown_segments;
};

// Thrown for rates that are not finite and positive.
class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Measures every model, one after another so that only one model's decoded
// signal is held beside the shown one's: the shown model last, the others'
// signals dropped once their figures are out.
Analysis analyse(const ReportInput& input);

}  // namespace voxkiln::report
