// Fixtures of the sound-file tests, made in code: sound files written and
// read back through libsndfile itself, and test signals. Folders and whole
// files: support/test_files.h.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace sound_fixtures {

namespace detail {
inline SNDFILE* open_for_writing(const std::string& path, int format, int rate, int channels) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) throw std::runtime_error("libsndfile cannot write " + path + ": " + sf_strerror(nullptr));
  // Float written to integer encodings is clipped, not wrapped.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return file;
}
}  // namespace detail

// Writes interleaved float frames (1.0 = full scale) in libsndfile's format
// code (SF_FORMAT_WAV | SF_FORMAT_PCM_24, ...).
inline void write_sound(const std::string& path, int format, int rate, int channels,
                        const std::vector<float>& interleaved) {
  SNDFILE* file = detail::open_for_writing(path, format, rate, channels);
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size() / channels);
  const sf_count_t written = sf_writef_float(file, interleaved.data(), frames);
  sf_close(file);
  if (written != frames) throw std::runtime_error("short write to " + path);
}

// Writes interleaved integer frames, full scale at 2^31 (libsndfile's int
// scale): exact for every integer encoding whose width the values fit.
inline void write_sound_int(const std::string& path, int format, int rate, int channels,
                            const std::vector<int32_t>& interleaved) {
  SNDFILE* file = detail::open_for_writing(path, format, rate, channels);
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size() / channels);
  const sf_count_t written = sf_writef_int(file, interleaved.data(), frames);
  sf_close(file);
  if (written != frames) throw std::runtime_error("short write to " + path);
}

// 16-bit mono samples as a plain WAVE file.
inline void write_wave16(const std::string& path, int rate, const std::vector<int16_t>& samples) {
  SNDFILE* file = detail::open_for_writing(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1);
  const sf_count_t written = sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
  if (written != static_cast<sf_count_t>(samples.size())) throw std::runtime_error("short write to " + path);
}

struct SoundData {
  int rate = 0;
  int channels = 0;
  std::vector<float> interleaved;  // libsndfile's float scale
  std::vector<int16_t> shorts;     // the same frames as 16-bit values
};

// A sound file read back through libsndfile.
inline SoundData read_sound(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) throw std::runtime_error("libsndfile cannot read " + path + ": " + sf_strerror(nullptr));
  SoundData data;
  data.rate = info.samplerate;
  data.channels = info.channels;
  data.interleaved.resize(static_cast<size_t>(info.frames * info.channels));
  data.shorts.resize(data.interleaved.size());
  sf_readf_float(file, data.interleaved.data(), info.frames);
  sf_seek(file, 0, SEEK_SET);
  sf_readf_short(file, data.shorts.data(), info.frames);
  sf_close(file);
  return data;
}

// amplitude x sin(2 pi frequency t), frames samples at rate.
inline std::vector<float> tone(int64_t frames, int rate, double frequency, double amplitude) {
  std::vector<float> samples(static_cast<size_t>(frames));
  for (int64_t i = 0; i < frames; ++i) {
    samples[static_cast<size_t>(i)] =
        static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
  }
  return samples;
}

// Channels interleaved from one signal per channel, all of one length.
inline std::vector<float> interleave(const std::vector<std::vector<float>>& channels) {
  std::vector<float> out;
  const size_t frames = channels.front().size();
  out.reserve(frames * channels.size());
  for (size_t i = 0; i < frames; ++i) {
    for (const std::vector<float>& channel : channels) out.push_back(channel[i]);
  }
  return out;
}

}  // namespace sound_fixtures
