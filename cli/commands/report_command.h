// voxkiln report SOURCE ADPCM: what the chip (and the emulators' decoder
// models) will play, measured against the sound it was made from, as a table,
// JSON or a picture. Also the report that `voxkiln encode --report` writes
// beside each output.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "cli/commands.h"
#include "cli/encoders/source.h"
#include "models/decoder_model.h"
#include "soundio/output_file.h"

namespace voxkiln::cli {

// NAME.report.png beside the ADPCM output NAME.pcm (any extension replaced).
std::string report_picture_path(const std::string& adpcm_path);

// The picture of one encoded file, for `encode --report`. Made before the
// encoding, so that a picture that may not be written (it exists, without
// -f) is refused before any work; written after it.
class EncodeReport {
 public:
  // Opens NAME.report.png for adpcm_path under rules. Throws
  // soundio::FileError naming the picture.
  EncodeReport(const std::string& adpcm_path, const soundio::OutputRules& rules);

  // Measures adpcm (at rate Hz) against source, draws the picture and moves
  // it into place. Throws soundio::FileError naming the picture.
  void write(const Source& source, std::span<const uint8_t> adpcm, int32_t rate,
             std::optional<models::DecoderModel> encoded_for);

 private:
  std::string adpcm_path_;
  soundio::OutputFile picture_;
};

}  // namespace voxkiln::cli
