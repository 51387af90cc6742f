// Seed mode on the page: the engine's own pipeline, started as the
// compatible program starts it and fed in pieces so that the page can show
// progress. The pipeline carries its state from piece to piece, so the bytes
// are the ones a single call over all samples writes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pipeline/engine_state.h"
#include "settings/encode_settings.h"
#include "wasm/progress.h"
#include "wasm/sound.h"

namespace voxkiln::web {

class SeedJob {
 public:
  // The source is rounded to 16 bits after gain or normalisation, as voxkiln
  // does for sound files. The rates are checked by the caller (web_api.cpp's
  // check_job, the same for both modes).
  SeedJob(const Sound& sound, const settings::EncodeSettings& settings);

  // Converts up to `samples` more source samples; true once every sample
  // has gone through and the stream is finished.
  bool step(int64_t samples);

  Progress progress() const { return {next_, static_cast<int64_t>(samples_.size())}; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::unique_ptr<EngineState> engine_;
  std::vector<int16_t> samples_;
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> room_;
  double ratio_ = 1.0;
  int64_t next_ = 0;
  bool finished_ = false;
};

}  // namespace voxkiln::web
