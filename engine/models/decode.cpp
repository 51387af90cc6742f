// Whole-stream decoding under a decoder model.
#include "models/decoder_model.h"

namespace voxkiln::models {

// Both functions feed each byte's two codes through step in stream order and differ only in
// whether they append the accumulator or its scaled sample.
void decode_to_accumulators(DecoderModel model, std::span<const uint8_t> bytes, ModelState& state,
                            std::vector<int32_t>& out) {
  out.reserve(out.size() + 2 * bytes.size());
  for (uint8_t byte : bytes) {
    // Byte 0x2F gives code 15, then 2; swapping them would change both results, since step updates
    // state.
    out.push_back(step(model, state, byte & 0x0F));
    out.push_back(step(model, state, byte >> 4));
  }
}

void decode_to_samples(DecoderModel model, std::span<const uint8_t> bytes, ModelState& state,
                       std::vector<int16_t>& out) {
  out.reserve(out.size() + 2 * bytes.size());
  for (uint8_t byte : bytes) {
    // Only the returned value is scaled; state keeps the raw accumulator.
    out.push_back(accumulator_to_sample(step(model, state, byte & 0x0F)));
    out.push_back(accumulator_to_sample(step(model, state, byte >> 4)));
  }
}

}  // namespace voxkiln::models
