// The encoder interface: every mode of `voxkiln encode` (seed today) turns a
// source into MSM6258 ADPCM bytes behind it, so that a new mode is a new
// file and a line in encoder_modes.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cli/chip_rates.h"
#include "cli/level.h"
#include "cli/source.h"

namespace voxkiln::cli {

// The volume scale of the compatible program: 256 is 100 %.
inline constexpr int32_t kVolumeUnity = 256;

// The settings of the command line that concern encoding, shared by every
// mode.
struct EncodeSettings {
  int32_t rate = kDefaultChipRate;  // destination rate, Hz
  int32_t volume = kVolumeUnity;
  LevelSettings level;
  // Threads one encode may use besides the files running beside it: the
  // batch's share of -j per file (all of them for a single file, one in a
  // batch of at least as many files as jobs). Encoders that work on one
  // thread ignore it.
  int32_t threads = 1;
};

class Encoder {
 public:
  virtual ~Encoder() = default;

  // The ADPCM bytes of source at the settings' rate, two codes a byte, the
  // earlier in the low half. May run on several threads at once, each call
  // on its own state. Throws soundio::FileError naming source.path for a
  // source the mode cannot encode (a rate out of its reach, an output too
  // large).
  virtual std::vector<uint8_t> encode(const Source& source) const = 0;
};

}  // namespace voxkiln::cli
