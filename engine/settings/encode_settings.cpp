#include "settings/encode_settings.h"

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

}  // namespace voxkiln::settings
