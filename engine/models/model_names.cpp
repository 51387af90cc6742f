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

std::optional<DecoderModel> parse_model(std::string_view name) {
  for (DecoderModel model : kAllModels) {
    if (name == model_name(model)) return model;
  }
  return std::nullopt;
}

}  // namespace voxkiln::models
