// The report's figures for one file on the page: the ADPCM decoded under
// each decoder model and measured against the source at the ADPCM's rate
// with the report's own measures (best delay and gain, whole-band,
// kept-band and segmental SNR without the sub-audio below 20 Hz, peak, limit
// hits, DC).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "alignment.h"
#include "error_measures.h"
#include "level_measures.h"
#include "models/decoder_model.h"

namespace voxkiln::web {

struct ModelFigures {
  models::DecoderModel model = models::DecoderModel::kChip;
  report::Alignment alignment;
  report::ErrorFigures error;
  report::LevelFigures levels;
  models::ModelLimits limits{};
};

// `reference` is the source at `rate`, full scale 1.0; one model after the
// other, on the calling thread.
std::array<ModelFigures, models::kAllModels.size()> measure_models(std::span<const float> reference,
                                                                    std::span<const uint8_t> adpcm,
                                                                    double rate);

}  // namespace voxkiln::web
