/*
 * Keeps the modes in one constant table and finds them by exact, case-sensitive name; the span and
 * pointers handed out refer to the table itself, so they stay valid throughout the run.
 */
#include "cli/encoders/encoder_modes.h"

#include "cli/encoders/best_mode_encoder.h"
#include "cli/encoders/seed_encoder.h"

namespace voxkiln::cli {
namespace {

constexpr EncoderMode kModes[] = {
    {"best",
     "the best-sounding encoding this program knows: DC high-pass, libsoxr rate conversion, "
     "a search over the chip's states against its decoder (see --effort, --model, --shape)",
     make_best_mode_encoder},
    {"seed",
     "the engine's own pipeline, byte for byte what voxkilnwin writes for a 16-bit mono WAVE",
     make_seed_encoder},
};

// Must equal a name in kModes: default_encoder_mode dereferences the search's result without
// testing for nullptr.
constexpr std::string_view kDefaultMode = "best";

}  // namespace

std::span<const EncoderMode> encoder_modes() { return kModes; }

const EncoderMode& default_encoder_mode() { return *find_encoder_mode(kDefaultMode); }

const EncoderMode* find_encoder_mode(std::string_view name) {
  for (const EncoderMode& mode : kModes) {
    if (mode.name == name) return &mode;
  }
  return nullptr;
}

}  // namespace voxkiln::cli
