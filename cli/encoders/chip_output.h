// What a decoder plays for a file of ADPCM bytes: each code's accumulator,
// from where the model's players start, under a decoder model, at the
// model's full level (models::output_sample: the chip's accumulator times 16), so that a
// full-scale source decodes to full scale.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "models/decoder_model.h"

namespace voxkiln::cli {

// Two samples per byte, the low half first; from `start` when given.
std::vector<int16_t> chip_output(std::span<const uint8_t> bytes,
                                 models::DecoderModel model = models::DecoderModel::kChip,
                                 std::optional<models::ModelState> start = std::nullopt);

}  // namespace voxkiln::cli
