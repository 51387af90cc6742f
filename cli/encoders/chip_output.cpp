/*
 * Decodes a run of ADPCM bytes in one call; the state advances in a local copy, so the caller's
 * `start` stays unchanged.
 */
#include "cli/encoders/chip_output.h"

namespace voxkiln::cli {

std::vector<int16_t> chip_output(std::span<const uint8_t> bytes, models::DecoderModel model,
                                 std::optional<models::ModelState> start) {
  std::vector<int16_t> samples;
  models::ModelState state = start.value_or(models::start_state(model));
  models::decode_to_samples(model, bytes, state, samples);
  return samples;
}

}  // namespace voxkiln::cli
