/*
 * Words the refusal of a rate pair, leaving the decision to ratio_allowed.
 */
#include "settings/rates.h"

namespace voxkiln::settings {

std::string rate_ratio_problem(int64_t src_rate, int64_t dst_rate) {
  if (ratio_allowed(src_rate, dst_rate)) return {};
  // Zero or negative rates get this same text.
  return "cannot convert " + std::to_string(src_rate) + " Hz to " + std::to_string(dst_rate) + " Hz: at most " +
         std::to_string(kMaxRateRatio) + " times the source's rate";
}

}  // namespace voxkiln::settings
