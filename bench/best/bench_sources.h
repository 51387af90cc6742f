// What the best-mode studies share: a sound file read as mono samples, and
// the thread's CPU time.
#pragma once

#include <sndfile.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace bench_sources {

struct Source {
  std::string name;
  double rate = 0;
  std::vector<float> samples;  // mono, +-1 full scale
};

// The file at `path` as the mean of its channels; false if libsndfile cannot read it.
inline bool read_source(const std::filesystem::path& path, Source& source) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.string().c_str(), SFM_READ, &info);
  if (!file) return false;
  std::vector<float> frames(static_cast<size_t>(info.frames) * info.channels);
  const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  source.name = path.stem().string();
  source.rate = info.samplerate;
  source.samples.assign(static_cast<size_t>(got), 0.0f);
  for (sf_count_t i = 0; i < got; ++i) {
    double sum = 0;
    for (int c = 0; c < info.channels; ++c) sum += frames[static_cast<size_t>(i) * info.channels + c];
    source.samples[static_cast<size_t>(i)] = static_cast<float>(sum / info.channels);
  }
  return true;
}

inline double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace bench_sources
