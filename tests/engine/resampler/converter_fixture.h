// A converter under test with its output area and guard cells behind it,
// and the deterministic input the converter tests share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "resampler/resampler.h"

namespace voxkiln::testing_support {

constexpr int kGuardCells = 64;
constexpr float kGuardValue = -12345.25f;

// A converter with its output area, followed by guard cells that show any
// write past the area.
class Converter {
 public:
  Converter() { std::fill(std::begin(storage_.guard), std::end(storage_.guard), kGuardValue); }

  void setup(int32_t index, int32_t src, int32_t dst, int32_t window = 6, int32_t stage_type = 0) {
    slot_bytes_ = index >= 8 ? sizeof(float) : sizeof(int16_t);
    resampler_setup(index, state_, storage_.area, src, dst, window, stage_type);
  }

  // Set-up with an index that must be refused; the slot type stays.
  void setup_refused(int32_t index, int32_t src, int32_t dst, int32_t window, int32_t stage_type) {
    resampler_setup(index, state_, storage_.area, src, dst, window, stage_type);
  }

  // Outputs in the area, widened to double.
  std::vector<double> pending() const {
    std::vector<double> out;
    // A converter never set up, or set up inert, has no write position.
    if (state_.write_pos == nullptr) return out;
    const auto* base = reinterpret_cast<const unsigned char*>(storage_.area);
    const auto bytes = static_cast<const unsigned char*>(state_.write_pos) - base;
    for (std::ptrdiff_t at = 0; at < bytes; at += static_cast<std::ptrdiff_t>(slot_bytes_)) {
      if (slot_bytes_ == sizeof(float)) {
        float v;
        std::memcpy(&v, base + at, sizeof v);
        out.push_back(v);
      } else {
        int16_t v;
        std::memcpy(&v, base + at, sizeof v);
        out.push_back(v);
      }
    }
    return out;
  }

  std::vector<double> take() {
    std::vector<double> out = pending();
    state_.write_pos = storage_.area;
    return out;
  }

  void push_only(float sample) { resampler_push(state_, sample); }

  // One push, then the area is drained as the pipeline does before the next.
  std::vector<double> push(float sample) {
    push_only(sample);
    return take();
  }

  std::vector<double> run(const std::vector<float>& input) {
    std::vector<double> out;
    for (float x : input) {
      const std::vector<double> got = push(x);
      out.insert(out.end(), got.begin(), got.end());
    }
    return out;
  }

  // The outputs of every push, one list per push.
  std::vector<std::vector<double>> per_push(const std::vector<float>& input) {
    std::vector<std::vector<double>> out;
    for (float x : input) out.push_back(push(x));
    return out;
  }

  std::vector<size_t> counts(const std::vector<float>& input) {
    std::vector<size_t> out;
    for (float x : input) out.push_back(push(x).size());
    return out;
  }

  bool guard_intact() const {
    return std::all_of(std::begin(storage_.guard), std::end(storage_.guard),
                       [](float g) { return std::memcmp(&g, &kGuardValue, sizeof g) == 0; });
  }

  const ResamplerState& state() const { return state_; }
  ResamplerState& state() { return state_; }

 private:
  struct Storage {
    float area[kResampleOutSlots];
    float guard[kGuardCells];
  };
  ResamplerState state_{};
  Storage storage_{};
  size_t slot_bytes_ = sizeof(float);
};

// Deterministic noise in [-amplitude, amplitude], whole numbers so that the
// 16-bit kernels hold the same values as the float ones at input positions.
std::vector<float> noise(size_t n, uint32_t seed, float amplitude) {
  std::vector<float> out(n);
  for (float& v : out) {
    seed = seed * 1664525u + 1013904223u;
    const double unit = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);  // [0, 1)
    v = std::nearbyint(static_cast<float>((2.0 * unit - 1.0) * amplitude));
  }
  return out;
}

}  // namespace voxkiln::testing_support
