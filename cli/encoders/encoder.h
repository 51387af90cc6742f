// The encoder interface: every mode of `voxkiln encode` (best, seed) turns a
// source into MSM6258 ADPCM bytes behind it, so that a new mode is a new
// file and a line in encoder_modes.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/encoders/source.h"
#include "settings/encode_settings.h"

namespace voxkiln::cli {

// The settings of the command line that concern encoding, shared by every
// mode and with the page.
using settings::EncodeSettings;

// Where a streaming encoder hands its bytes, in order, as they are decided.
using ByteSink = std::function<void(std::span<const uint8_t>)>;

class Encoder {
 public:
  virtual ~Encoder() = default;

  // The ADPCM bytes of source at the settings' rate, two codes a byte, the
  // earlier in the low half. May run on several threads at once, each call
  // on its own state. Throws soundio::FileError naming source.path for a
  // source the mode cannot encode (a rate out of its reach, an output too
  // large).
  virtual std::vector<uint8_t> encode(const Source& source) const = 0;

  // Encodes the file at path without holding it whole, handing the bytes to
  // sink piece by piece, when the mode and the settings allow it; returns
  // the source's length in seconds, or nullopt (nothing read, nothing
  // handed) when the caller must load the source and call encode. The
  // bytes are encode's. Throws soundio::FileError naming path.
  virtual std::optional<double> encode_streaming(const std::string& path, const SourceOptions& options,
                                                 const ByteSink& sink) const {
    (void)path;
    (void)options;
    (void)sink;
    return std::nullopt;
  }
};

}  // namespace voxkiln::cli
