// Targets for the search tests, in accumulator units (the chip's range is
// -2048..2047): synthetic signals made in code and a stretch of the shipped
// example recording.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_signals {

struct Signal {
  std::string name;
  std::vector<float> targets;
};

// Uniform in [-1, 1) from the engine's raw output, which the standard fixes
// (its distributions it does not).
inline float uniform(std::mt19937& engine) {
  return static_cast<float>(engine() >> 8) / 8388608.0f - 1.0f;
}

inline std::vector<float> sweep(size_t n, float amplitude) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i);
    const double t = x / static_cast<double>(n);
    v[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * (20.0 * x / 15625.0 + 3000.0 * t * x / 15625.0)));
  }
  return v;
}

// Low-passed noise: the harder case for a predictive coder.
inline std::vector<float> noise(size_t n, float amplitude, uint32_t seed) {
  std::mt19937 engine(seed);
  std::vector<float> v(n);
  float smooth = 0;
  for (size_t i = 0; i < n; ++i) {
    smooth = 0.6f * smooth + 0.4f * uniform(engine);
    v[i] = amplitude * smooth;
  }
  return v;
}

// Decaying noisy bursts far beyond the accumulator's range: the search has to
// sit on the limit, and a 16-bit wrap would show at once.
inline std::vector<float> loud_drums(size_t n) {
  std::mt19937 engine(7);
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t phase = i % 2000;
    const float envelope = std::exp(-static_cast<float>(phase) / 300.0f);
    const float tone = std::sin(2 * std::numbers::pi_v<float> * 80.0f * static_cast<float>(phase) / 15625.0f);
    v[i] = 3000.0f * envelope * (0.7f * tone + 0.3f * uniform(engine));
  }
  return v;
}

// Silence with a DC offset, then a step: the step index has to shrink and grow.
inline std::vector<float> steps(size_t n) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = (i / 700) % 2 ? 1500.0f : -40.0f;
  return v;
}

// The example recording (44.1 kHz mono 16-bit speech) scaled to the
// accumulator as at volume 100 %: `count` samples from `offset`.
inline std::vector<float> voice(size_t offset, size_t count) {
  std::ifstream in(VOXKILN_EXAMPLE_WAV, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file's data chunk follows a plain 16-byte format chunk.
  if (bytes.size() < 44 + 2 * (offset + count)) throw std::runtime_error("example recording too short");
  std::vector<float> v(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 44 + 2 * (offset + i);
    const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
    v[i] = static_cast<float>(sample) / 16.0f;
  }
  return v;
}

// The table the search tests run on.
inline std::vector<Signal> table(size_t n) {
  return {{"voice", voice(60000, n)},
          {"sweep", sweep(n, 1200.0f)},
          {"noise", noise(n, 900.0f, 1)},
          {"loud drums", loud_drums(n)},
          {"steps", steps(n)}};
}

}  // namespace test_signals
