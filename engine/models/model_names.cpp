// The decoder models' names, as the command line takes them and the reports
// print them: the table's.
#include "models/decoder_model.h"

namespace voxkiln::models {

std::string_view model_name(DecoderModel model) {
  const auto index = static_cast<size_t>(model);
  return index < kModelCount ? kModelRows[index].name : "unknown";
}

std::string_view model_summary(DecoderModel model) {
  const auto index = static_cast<size_t>(model);
  return index < kModelCount ? kModelRows[index].summary : "unknown";
}

std::optional<DecoderModel> parse_model(std::string_view name) {
  for (const ModelRow& r : kModelRows) {
    if (name == r.name) return r.model;
  }
  return std::nullopt;
}

}  // namespace voxkiln::models
