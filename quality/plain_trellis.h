// An independent check on best mode's search: a plain trellis over a decoder
// model's states, written for clarity rather than speed.
//
// Each sample every kept path tries all sixteen codes (the chip's deltas and
// step adaptation from codec/adpcm.h, the model's accumulator rule from
// models/decoder_model.h); the cost is the plain squared error; of
// extensions reaching the same (accumulator, step index) only the cheapest
// stays (the earlier in order of cost on a tie), and of the rest the `width`
// cheapest. With `per_index` K at most K of them (the cheapest) per next step
// index: a study of how much a search gains from keeping paths that differ
// in step size. Without `clamp` a code whose sum leaves the model's limits is
// never taken; with it the model's clamp holds the accumulator at its limit
// (the clamp-free model has none to lean on). The cheapest path at the end is
// the answer: no decision is taken earlier.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "models/decoder_model.h"

namespace voxkiln::quality {

struct PlainTrellisOptions {
  models::DecoderModel model = models::DecoderModel::kChip;
  int width = 64;     // paths kept, 1..65535
  int per_index = 0;  // paths kept per next step index; 0: no cap
  bool clamp = false;
};

// The codes of the cheapest path for `targets` (accumulator units), packed
// two a byte, the earlier in the low half (an odd count leaves the last high
// half 0).
std::vector<uint8_t> plain_trellis(std::span<const float> targets, const PlainTrellisOptions& options);

}  // namespace voxkiln::quality
