// The encoder interface: every mode of `voxkiln encode` (best, seed) turns a
// source into MSM6258 ADPCM bytes behind it, so that a new mode is a new
// file and a line in encoder_modes.cpp.
#pragma once

#include <cstdint>
#include <functional>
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

// What an encode says of its source besides the bytes.
struct EncodeOutcome {
  double seconds = 0.0;               // the source's length
  std::vector<std::string> warnings;  // SampleStream::warnings
};

class Encoder {
 public:
  // The ADPCM's rate and the preparation of its sources, from settings.
  explicit Encoder(const EncodeSettings& settings) : rate_(settings.rate), prepare_(settings.prepare) {}
  virtual ~Encoder() = default;

  // Encodes the stream, prepared as the settings say (SampleStream::
  // prepare), to ADPCM at the settings' rate, two codes a byte,
  // the earlier in the low half, handing the bytes to sink in order as they
  // are decided; returns the source's length and what the conversion
  // lost that its user should hear of (SampleStream::warnings). May run on
  // several threads at once, each call on its own state. Throws
  // soundio::FileError naming the source for one the mode cannot encode (a
  // rate out of its reach, an output too large, or so short that it makes
  // no byte).
  EncodeOutcome encode(SampleStream& stream, const ByteSink& sink) const;

 private:
  // The mode's encoding, as encode describes it.
  virtual void run(SampleStream& stream, const ByteSink& sink) const = 0;

  int32_t rate_;
  prepare::PrepareSettings prepare_;
};

}  // namespace voxkiln::cli
