// One input of the encoder, read whole: a sound file as one channel of float
// samples at its own rate, or a headerless ADPCM file as its bytes at the
// rate the command line gives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/chip_rates.h"

namespace voxkiln::cli {

enum class SourceKind { kSound, kAdpcm };

struct Source {
  std::string path;
  SourceKind kind = SourceKind::kSound;
  int32_t rate = 0;             // Hz
  std::vector<float> samples;   // kSound: the mono down-mix, libsndfile's float scale (1.0 = full)
  std::vector<uint8_t> adpcm;   // kAdpcm: the file's bytes, two codes each

  // The source's length in samples and seconds.
  int64_t sample_count() const;
  double seconds() const;
};

struct SourceOptions {
  int32_t channel = 0;                       // 0: mean of all channels; else that channel (from 1)
  int32_t adpcm_rate = kDefaultChipRate;     // the rate an ADPCM file is taken to have
  bool keep_truncated = false;               // read what a truncated sound file holds
};

// Reads path, by its name's kind. Throws soundio::FileError naming path for
// a file that cannot be read or holds no samples.
Source load_source(const std::string& path, const SourceOptions& options);

}  // namespace voxkiln::cli
