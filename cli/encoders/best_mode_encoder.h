// Best mode: the best-mode pipeline of engine/best (DC high-pass, level,
// libsoxr, the search encoder against a decoder model) behind the encoder
// interface. Sound files stream through it in pieces, so a long file needs
// little memory; each file runs on one thread (a long file is not split into
// chunks: the search's state at a join would have to match exactly).
#pragma once

#include <memory>
#include <string>

#include "best/best_options.h"
#include "cli/encoders/encoder.h"

namespace voxkiln::cli {

std::unique_ptr<Encoder> make_best_mode_encoder(const EncodeSettings& settings);

// The engine's options for the settings, a source at src_rate Hz and the
// level factor of level_factor() (the volume is applied here).
best::BestOptions best_options_for(const EncodeSettings& settings, double src_rate, double level);

// An empty string when the settings are valid for best mode, else what is
// wrong, for a usage error.
std::string best_settings_problem(const EncodeSettings& settings);

}  // namespace voxkiln::cli
