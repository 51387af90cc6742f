// The decoder models' names, as the command line takes them and the reports
// print them.
#include "models/decoder_model.h"

namespace voxkiln::models {

std::string_view model_name(DecoderModel model) {
  switch (model) {
    case DecoderModel::kChip:
      return "chip";
    case DecoderModel::kClamp10:
      return "clamp10";
    case DecoderModel::kLeaky:
      return "leaky";
    case DecoderModel::kUnclamped:
      return "unclamped";
  }
  return "unknown";
}

std::string_view model_summary(DecoderModel model) {
  switch (model) {
    case DecoderModel::kChip:
      return "the chip's 12-bit accumulator";
    case DecoderModel::kClamp10:
      return "a 10-bit clamp";
    case DecoderModel::kLeaky:
      return "a 245/256 leak";
    case DecoderModel::kUnclamped:
      return "no limit, as simple players and extractors";
  }
  return "unknown";
}

std::optional<DecoderModel> parse_model(std::string_view name) {
  for (DecoderModel model : kAllModels) {
    if (name == model_name(model)) return model;
  }
  return std::nullopt;
}

}  // namespace voxkiln::models
