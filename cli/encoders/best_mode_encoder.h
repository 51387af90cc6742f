// Best mode: the best-mode pipeline of engine/best (DC high-pass, level,
// libsoxr, the search encoder against a decoder model) behind the encoder
// interface. Sound files stream through it in pieces, so a long file needs
// little memory; each file runs on one thread (a long file is not split into
// chunks: the search's state at a join would have to match exactly).
#pragma once

#include <memory>

#include "cli/encoders/encoder.h"

namespace voxkiln::cli {

std::unique_ptr<Encoder> make_best_mode_encoder(const EncodeSettings& settings);

}  // namespace voxkiln::cli
