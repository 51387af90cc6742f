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

#include "best/hq_resampler.h"
#include "cli/encoders/chip_rates.h"
#include "cli/encoders/level.h"
#include "cli/encoders/source.h"
#include "models/decoder_model.h"
#include "trellis/search_options.h"

namespace voxkiln::cli {

// The volume scale of the compatible program: 256 is 100 %.
inline constexpr int32_t kVolumeUnity = 256;

// The settings of best mode (best_mode_encoder.h); other modes ignore them.
struct BestModeSettings {
  int32_t effort = trellis::kDefaultEffort;
  models::DecoderModel model = models::DecoderModel::kChip;
  double shape_strength = 0.0;  // 0: off
  double headroom_db = 0.0;
  double bandwidth = best::kDefaultPassbandEnd;  // pass band end, fraction of the Nyquist frequency
  bool dc_filter = true;
};

// The settings of the command line that concern encoding, shared by every
// mode.
struct EncodeSettings {
  int32_t rate = kDefaultChipRate;  // destination rate, Hz
  int32_t volume = kVolumeUnity;
  LevelSettings level;
  // Threads one encode may use besides the files running beside it: the
  // batch's share of -j per file (all of them for a single file, one in a
  // batch of at least as many files as jobs). Seed mode gives them to the
  // engine's threaded pipeline; best mode works on one thread and ignores
  // it.
  int32_t threads = 1;
  BestModeSettings best;
};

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
