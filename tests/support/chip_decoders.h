// The decoders of the ADPCM family's other chips, written for the tests from
// the chips' published emulations, apart from the engine's tables: the step
// sizes from their formula, floor(16 * 1.1^n) for n = 0..48, and each
// chip's rule spelled out.
//
// - MSM6295: each byte's high nibble first; the delta is the sum of the
//   step's four truncated terms (step for bit 2, step/2 for bit 1, step/4
//   for bit 0, step/8 always), negative for bit 3; the signal is saturated
//   at -2048..2047; the step index moves by -1, -1, -1, -1, 2, 4, 6, 8.
// - YM2610 ADPCM-A: high nibble first; the delta is (2n + 1) * step / 8,
//   computed once; the 12-bit accumulator wraps (it is kept as 0..4095 and
//   read as a signed 12-bit value); the index moves by -1, -1, -1, -1, 2,
//   5, 7, 9. Both start at 0 and step index 0.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace chip_decoders {

inline const std::array<int32_t, 49>& step_sizes() {
  static const std::array<int32_t, 49> steps = [] {
    std::array<int32_t, 49> s{};
    for (int n = 0; n < 49; ++n) s[n] = static_cast<int32_t>(std::floor(16.0 * std::pow(1.1, n)));
    return s;
  }();
  return steps;
}

inline int32_t step_index_after(int32_t index, int32_t change) {
  index += change;
  return index < 0 ? 0 : index > 48 ? 48 : index;
}

inline std::vector<int32_t> msm6295(std::span<const uint8_t> bytes) {
  static constexpr int32_t kShift[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
  std::vector<int32_t> out;
  int32_t signal = 0;
  int32_t index = 0;
  for (const uint8_t byte : bytes) {
    for (const int nibble : {byte >> 4, byte & 15}) {
      const int32_t step = step_sizes()[index];
      int32_t diff = step / 8;
      if (nibble & 4) diff += step;
      if (nibble & 2) diff += step / 2;
      if (nibble & 1) diff += step / 4;
      signal += (nibble & 8) ? -diff : diff;
      signal = signal < -2048 ? -2048 : signal > 2047 ? 2047 : signal;
      index = step_index_after(index, kShift[nibble & 7]);
      out.push_back(signal);
    }
  }
  return out;
}

// `wraps`, when given, counts the codes whose sum fell outside -2048..2047.
inline std::vector<int32_t> adpcma(std::span<const uint8_t> bytes, int64_t* wraps = nullptr) {
  static constexpr int32_t kShift[8] = {-1, -1, -1, -1, 2, 5, 7, 9};
  std::vector<int32_t> out;
  uint32_t accumulator = 0;  // 12 bits
  int32_t index = 0;
  for (const uint8_t byte : bytes) {
    for (const int nibble : {byte >> 4, byte & 15}) {
      const int32_t delta = (2 * (nibble & 7) + 1) * step_sizes()[index] / 8;
      const int32_t before = accumulator >= 0x800 ? static_cast<int32_t>(accumulator) - 0x1000 : static_cast<int32_t>(accumulator);
      const int32_t sum = before + ((nibble & 8) ? -delta : delta);
      if (wraps != nullptr && (sum < -2048 || sum > 2047)) ++*wraps;
      accumulator = (accumulator + static_cast<uint32_t>((nibble & 8) ? -delta : delta)) & 0xFFF;
      index = step_index_after(index, kShift[nibble & 7]);
      out.push_back(accumulator >= 0x800 ? static_cast<int32_t>(accumulator) - 0x1000 : static_cast<int32_t>(accumulator));
    }
  }
  return out;
}

}  // namespace chip_decoders
