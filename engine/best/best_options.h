// The settings of best mode: what a user chooses (BestSettings, with their
// defaults) and what one stream adds to them (BestOptions: the rates and the
// gain), with the rules they must keep.
#pragma once

#include <compare>
#include <string>
#include <vector>

#include "best/passband.h"
#include "codec/chip_rates.h"
#include "models/decoder_model.h"
#include "trellis/search_options.h"

namespace voxkiln::best {

// The DC-removing high-pass (dc_filter.h): linear phase, -3 dB near 2 Hz and
// flat from 4 Hz up, so nothing audible changes while a DC offset, which
// would hold the accumulator off centre and waste its range, goes away. Its
// boxes are kDcBoxSeconds long.
inline constexpr double kDcBoxSeconds = 0.2;

// The most headroom any setting may ask for; each model allows less, as the
// narrowed range must keep trellis::kMinRangeHalfWidth either side of 0:
// 20.42 dB for the 12-bit models, 8.36 dB for clamp10.
inline constexpr double kMaxHeadroomDb = 40.0;

// Best mode's own settings and their defaults: the one record every front
// end and libvoxkiln-codec's options are converted to and from.
struct BestSettings {
  int32_t effort = trellis::kDefaultEffort;
  models::DecoderModel model = models::DecoderModel::kChip;
  // Several decoders to encode for at once, `model` the first (empty: `model`
  // alone), and how their errors are weighed (trellis::SearchOptions::models).
  // A 0 dBFS source then fills the narrowest listed range.
  std::vector<models::DecoderModel> models;
  trellis::Fit fit = trellis::Fit::kSum;
  double shape_strength = 0;  // 0: plain error; up to trellis::kMaxShapeStrength
  // dB below the model's full range that the output stays within (>= 0):
  // the target is scaled down by it and the search may not use the range
  // beyond, so a player with a narrower accumulator plays the same.
  double headroom_db = 0;
  // Let the search lean on the model's clamp (trellis::SearchOptions::use_clamp).
  bool use_clamp = false;
  bool dc_filter = true;
  double bandwidth = kDefaultPassbandEnd;  // pass band end, fraction of the lower Nyquist

  bool operator==(const BestSettings&) const = default;
};

// One stream of best mode: the settings, its rates and its gain.
struct BestOptions : BestSettings {
  double src_rate = 0;                 // Hz, the samples' rate
  double dst_rate = kDefaultChipRate;  // Hz, the ADPCM's rate
  // Linear gain on the samples. At 1 (volume 256, 100 %) a full-scale sample
  // (+-1.0, 16-bit full scale) reaches the model's full range: the target is
  // sample * models::full_scale(model) * gain (2048 for the chip, as in seed
  // mode; 512 for clamp10).
  double gain = 1.0;
};

// An empty string when `options` are valid, else what is wrong, in words for
// a user ("effort must be 0 to 9").
std::string validate(const BestOptions& options);

// The model whose full scale the file takes: `model`, or the listed one with
// the narrowest range.
models::DecoderModel level_model(const BestSettings& settings);

// The headroom's accumulator range under level_model(options).
models::ModelLimits headroom_range(const BestOptions& options);

// The search's options for `options`.
trellis::SearchOptions search_options(const BestOptions& options);

}  // namespace voxkiln::best
