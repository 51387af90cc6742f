// What the search tests do with a search encoder: encode targets whole with
// the search's own reconstruction, decode bytes under a model, and sum the
// squared error.
#pragma once

#include <cstdint>
#include <vector>

#include "models/decoder_model.h"
#include "trellis/search_encoder.h"

namespace search_runs {

struct Encoded {
  std::vector<uint8_t> bytes;
  std::vector<int32_t> reconstruction;
};

inline Encoded encode(const voxkiln::trellis::SearchOptions& options, const std::vector<float>& targets) {
  Encoded out;
  voxkiln::trellis::SearchEncoder encoder(options);
  encoder.set_reconstruction(&out.reconstruction);
  encoder.push(targets, out.bytes);
  encoder.finish(out.bytes);
  return out;
}

inline std::vector<int32_t> decode(voxkiln::models::DecoderModel model, const std::vector<uint8_t>& bytes) {
  voxkiln::models::ModelState state;
  std::vector<int32_t> out;
  voxkiln::models::decode_to_accumulators(model, bytes, state, out);
  return out;
}

inline double squared_error(const std::vector<float>& targets, const std::vector<int32_t>& decoded) {
  double sum = 0;
  for (size_t i = 0; i < targets.size(); ++i) {
    const double e = static_cast<double>(targets[i]) - decoded[i];
    sum += e * e;
  }
  return sum;
}

}  // namespace search_runs
