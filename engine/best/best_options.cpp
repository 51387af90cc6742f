// Checks on best mode's settings and what they mean for the search.
#include "best/best_options.h"

#include <cmath>
#include <cstdio>

namespace voxkiln::best {

namespace {

bool finite_positive(double value) { return std::isfinite(value) && value > 0; }

}  // namespace

models::DecoderModel level_model(const BestSettings& settings) {
  return trellis::narrowest_model(settings.model, settings.models);
}

// Both bounds round towards zero, so the range never reaches past the exact scaled one: at 6 dB
// the factor is about 0.501, and a minimum of -2048 would become -1026.4, then -1026.
models::ModelLimits headroom_range(const BestOptions& options) {
  const models::ModelLimits full = models::model_limits(level_model(options));
  const double factor = std::pow(10.0, -options.headroom_db / 20.0);
  return {static_cast<int32_t>(std::ceil(full.min * factor)),
          static_cast<int32_t>(std::floor(full.max * factor))};
}

trellis::SearchOptions search_options(const BestOptions& options) {
  trellis::SearchOptions search;
  search.effort = options.effort;
  search.model = options.model;
  search.models = options.models;
  search.fit = options.fit;
  search.shape_strength = options.shape_strength;
  search.use_clamp = options.use_clamp;
  // Without headroom search.range keeps its default.
  if (options.headroom_db > 0) search.range = headroom_range(options);
  return search;
}

// Returns the first problem found. The order matters: the headroom must be known to be a number
// from 0 to kMaxHeadroomDb before headroom_range turns it into integer bounds.
std::string validate(const BestOptions& options) {
  if (!finite_positive(options.src_rate)) return "the source rate must be a positive number of Hz";
  if (!finite_positive(options.dst_rate)) return "the destination rate must be a positive number of Hz";
  if (!std::isfinite(options.gain) || options.gain < 0) return "the gain must be 0 or more";
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too; the headroom test below does the same.
  if (!(options.bandwidth >= kMinPassbandEnd && options.bandwidth <= kMaxPassbandEnd)) {
    return "the bandwidth must be " + std::to_string(kMinPassbandEnd) + " to " +
           std::to_string(kMaxPassbandEnd) + " of the Nyquist frequency";
  }
  if (!(options.headroom_db >= 0 && options.headroom_db <= kMaxHeadroomDb)) {
    return "the headroom must be 0 to " + std::to_string(static_cast<int>(kMaxHeadroomDb)) + " dB";
  }
  const models::ModelLimits range = headroom_range(options);
  if (range.max < trellis::kMinRangeHalfWidth || range.min > -trellis::kMinRangeHalfWidth) {
    const models::ModelLimits full = models::model_limits(level_model(options));
    // Solves full.max * 10^(-dB / 20) = kMinRangeHalfWidth for the dB. The message floors it to a
    // tenth because rounding could name a refused value: 8.36 dB is shown as 8.3, not 8.4.
    const double most = 20.0 * std::log10(static_cast<double>(full.max) / trellis::kMinRangeHalfWidth);
    char text[160];
    std::snprintf(text, sizeof text, "a headroom of %.1f dB leaves the %s model too little range (at most %.1f dB)",
                  options.headroom_db, std::string(models::model_name(level_model(options))).c_str(),
                  std::floor(most * 10) / 10);
    return text;
  }
  // What remains, such as the effort, is left to the search's own rules.
  return trellis::validate(search_options(options));
}

}  // namespace voxkiln::best
