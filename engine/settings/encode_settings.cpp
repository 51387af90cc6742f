#include "settings/encode_settings.h"

#include "pipeline/pipeline.h"

namespace voxkiln::settings {

best::BestOptions best_options_for(const EncodeSettings& settings, double src_rate, double level) {
  best::BestOptions options;
  static_cast<best::BestSettings&>(options) = settings.best;
  options.src_rate = src_rate;
  options.dst_rate = settings.rate;
  options.gain = level * static_cast<double>(settings.volume) / kVolumeUnity;
  return options;
}

std::string best_settings_problem(const EncodeSettings& settings) {
  // Any valid source rate will do: none of the checks depends on it.
  return best::validate(best_options_for(settings, kDefaultChipRate, 1.0));
}

std::string rate_ratio_problem(int32_t src_rate, int32_t dst_rate) {
  if (int64_t{dst_rate} <= kMaxRateRatio * int64_t{src_rate}) return {};
  return "cannot convert " + std::to_string(src_rate) + " Hz to " + std::to_string(dst_rate) + " Hz: at most " +
         std::to_string(kMaxRateRatio) + " times the source's rate";
}

}  // namespace voxkiln::settings
