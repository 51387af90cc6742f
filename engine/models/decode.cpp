// Whole-stream decoding under a decoder model.
#include "models/decoder_model.h"

namespace voxkiln::models {

void decode_to_accumulators(DecoderModel model, std::span<const uint8_t> bytes, ModelState& state,
                            std::vector<int32_t>& out) {
  out.reserve(out.size() + 2 * bytes.size());
  for (uint8_t byte : bytes) {
    out.push_back(step(model, state, byte & 0x0F));
    out.push_back(step(model, state, byte >> 4));
  }
}

void decode_to_samples(DecoderModel model, std::span<const uint8_t> bytes, ModelState& state,
                       std::vector<int16_t>& out) {
  out.reserve(out.size() + 2 * bytes.size());
  for (uint8_t byte : bytes) {
    // step changes only the accumulator and step index, output_sample only the DC blocker's two
    // fields, so one state serves both and carries across calls.
    out.push_back(output_sample(model, state, step(model, state, byte & 0x0F)));
    out.push_back(output_sample(model, state, step(model, state, byte >> 4)));
  }
}

ClampCounter::ClampCounter(DecoderModel model, int32_t start) : model_(model) { state_.accumulator = start; }

void ClampCounter::add(std::span<const uint8_t> bytes) {
  // A model with no limit leaves before state_ or index_ moves, so use() keeps count 0 and first
  // -1.
  if (!has_clamp(model_)) return;
  const ModelLimits limits = model_limits(model_);
  const AccumulatorRule rule = row(model_).accumulator;
  const CodeOutcomeTable& table = outcomes(model_);
  for (uint8_t byte : bytes) {
    for (const uint8_t code : {static_cast<uint8_t>(byte & 0x0F), static_cast<uint8_t>(byte >> 4)}) {
      // Summed before step, which returns a value already held to the limits. Under the chip, 2040
      // plus a delta of 30 gives 2070, which counts, while exactly 2047 does not.
      const int32_t sum = delta_base(rule, state_.accumulator) + table.at[state_.step_index][code].delta;
      if (sum < limits.min || sum > limits.max) {
        if (use_.count++ == 0) use_.first = index_;
      }
      step(model_, state_, code);
      // Counts codes, not bytes, and runs on across calls: the high half of byte 3 is index 7.
      ++index_;
    }
  }
}

// Each call starts at step index 0, so bytes must begin where the stream does.
ClampUse find_clamp_use(DecoderModel model, std::span<const uint8_t> bytes, int32_t start) {
  ClampCounter counter(model, start);
  counter.add(bytes);
  return counter.use();
}

ClampUse find_clamp_use(DecoderModel model, std::span<const uint8_t> bytes) {
  return find_clamp_use(model, bytes, row(model).start);
}

}  // namespace voxkiln::models
