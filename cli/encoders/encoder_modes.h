// The list of encoder modes that --mode chooses from.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "cli/encoders/encoder.h"

namespace voxkiln::cli {

struct EncoderMode {
  std::string_view name;     // as --mode takes it
  std::string_view summary;  // one line for --help
  std::unique_ptr<Encoder> (*make)(const EncodeSettings& settings);
};

// Every mode, in the order --help lists them.
std::span<const EncoderMode> encoder_modes();

// The mode --mode defaults to.
const EncoderMode& default_encoder_mode();

// The mode of that name; nullptr when there is none.
const EncoderMode* find_encoder_mode(std::string_view name);

}  // namespace voxkiln::cli
