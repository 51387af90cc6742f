// Figures of an ADPCM file as the chip plays it: the accumulator's peak, how
// often it sits at its limits, and its mean (the DC offset).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "models/decoder_model.h"
#include "report/json_writer.h"

namespace voxkiln::cli {

struct AdpcmStats {
  int64_t samples = 0;
  int32_t peak = 0;         // the largest accumulator magnitude, 0..2048
  int64_t limit_hits = 0;   // samples with the accumulator at -2048 or 2047
  double dc_offset = 0.0;   // the accumulator's mean
  // Per model (models::kAllModels), where its clamp acts from its players' start;
  // for a counter of one chip's own decoder, that decoder's alone.
  std::vector<models::ClampUse> clamps;
};

// The figures of a stream fed in pieces of any size, in order: the
// decoder's state carries from one piece to the next.
class AdpcmStatsCounter {
  static std::vector<models::ClampCounter> make_clamp_counters();

 public:
  // Decodes as the MSM6258 and counts the clamps of all its players' models.
  AdpcmStatsCounter() = default;
  // Decodes under `own` (another chip's decoder) and counts where its
  // limits act (for a wrapping accumulator, where it wraps).
  explicit AdpcmStatsCounter(models::DecoderModel own)
      : model_(own), clamps_{models::ClampCounter(own, models::row(own).start)} {
    state_ = models::start_state(own);
  }
  void add(std::span<const uint8_t> bytes);
  AdpcmStats stats() const;

 private:
  models::DecoderModel model_ = models::DecoderModel::kChip;
  models::ModelState state_;
  std::vector<models::ClampCounter> clamps_ = make_clamp_counters();
  std::vector<int32_t> accumulators_;
  AdpcmStats stats_;
  int64_t sum_ = 0;  // at most 2^29 samples of magnitude 2^11: fits easily
};

// "lengths": the length of `samples` ADPCM samples at each of the chip's
// rates, as the JSON of info and pdx list give it.
void write_chip_lengths(report::JsonWriter& json, int64_t samples);

}  // namespace voxkiln::cli
