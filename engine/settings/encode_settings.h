// The encoding settings both front ends take from their users (`voxkiln
// encode`'s options, the page's form): one record, its defaults and ranges
// (the sample preparation's in prepare/prepare_settings.h),
// and the rules that turn it into best mode's options (the rates and their
// ratio: settings/rates.h).
#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "best/best_options.h"
#include "codec/chip_rates.h"
#include "level/level.h"
#include "prepare/prepare_settings.h"
#include "settings/rates.h"

namespace voxkiln::settings {

inline constexpr double kMinGainDb = -60.0;
inline constexpr double kMaxGainDb = 60.0;
// The volume scale of the compatible program: 256 is 100 %.
inline constexpr int32_t kVolumeUnity = 256;
inline constexpr int32_t kMinVolume = 1;
inline constexpr int32_t kMaxVolume = 8192;  // 3200 %

struct EncodeSettings {
  int32_t rate = kDefaultChipRate;  // destination rate, Hz
  int32_t volume = kVolumeUnity;
  level::LevelSettings level;
  best::BestSettings best;  // best mode's; other modes ignore them
  prepare::PrepareSettings prepare;  // trim, fades, tail, low-pass: every mode's, before its converter

  // Field by field, every field: two records that compare equal encode alike.
  bool operator==(const EncodeSettings&) const = default;
};

// Best mode's options for the settings, a source at src_rate Hz and the
// level factor of level::level_factor() (the volume is applied here).
best::BestOptions best_options_for(const EncodeSettings& settings, double src_rate, double level);

// An empty string when the settings are valid for best mode, else what is
// wrong, for a usage error.
std::string best_settings_problem(const EncodeSettings& settings);

}  // namespace voxkiln::settings
