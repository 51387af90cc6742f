// Reads a fuzz input as a script of engine calls and their arguments.
//
// Values are taken from the front of the input, in order, little-endian, so
// that a seed can be written by hand: one operation byte, then that
// operation's arguments. Past the end of the input every value reads as 0.
//
// Most arguments start with a selector byte: small selectors pick one of the
// values that matter at a boundary (0, -1, a limit, NaN, the rates people
// use), any other selector is followed by the raw 4 bytes of the value. That
// way the fuzzer reaches the boundaries at once and still tries everything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>
#include <type_traits>
#include <vector>

namespace voxkiln::fuzz {

class CallScript {
 public:
  explicit CallScript(std::span<const uint8_t> input) : input_(input) {}

  bool done() const { return next_ >= input_.size(); }

  uint8_t byte() { return next_ < input_.size() ? input_[next_++] : 0; }

  uint16_t u16() {
    const uint16_t low = byte();
    return static_cast<uint16_t>(low | (uint16_t{byte()} << 8));
  }

  uint32_t u32() {
    const uint32_t low = u16();
    return low | (uint32_t{u16()} << 16);
  }

  int32_t i32() { return static_cast<int32_t>(u32()); }

  float f32() {
    const uint32_t bits = u32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // A sample rate in Hz: the usual rates, the ratio limits, 0, negatives and
  // the extremes of int32, or any 32-bit value.
  int32_t rate() {
    static constexpr int32_t kRates[] = {
        0,     1,     -1,    7812,  8000,  11025, 15625, 22050,
        31250, 44100, 48000, 96000, 192000, 1000000,
        std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
    return pick(kRates);
  }

  // A float argument: NaN, the infinities, zeros, the cut-off clamps,
  // subnormals, the largest finite values, or any bit pattern.
  float real() {
    static constexpr float kReals[] = {
        std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        0.0f, -0.0f, 1.0f, -1.0f, 0.48f, 0.0625f, 0.9999f, 0.0001f, 16.0f, 1.0e9f,
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max()};
    return pick(kReals);
  }

  // A section count: in range, just past it, and the extremes of int32.
  int32_t sections() {
    static constexpr int32_t kSections[] = {
        0, 1, 2, 3, 4, 5, 6, 10, -1, -2, -5, 1 << 30,
        std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
        std::numeric_limits<int32_t>::max() / 2, std::numeric_limits<int32_t>::min() / 2};
    return pick(kSections);
  }

  // A count of samples or bytes: small counts, 0 and negatives, or a 16-bit
  // count (the caller of the script bounds what it allocates).
  int32_t count() {
    static constexpr int32_t kCounts[] = {
        0, 1, 2, 3, 4, 7, 8, 9, 127, 128, 129, -1, -2,
        std::numeric_limits<int32_t>::min(), 1024, 4096};
    const uint8_t selector = byte();
    if (selector < std::size(kCounts)) return kCounts[selector];
    return u16();
  }

 private:
  template <class T, size_t N>
  T pick(const T (&table)[N]) {
    const uint8_t selector = byte();
    if (selector < N) return table[selector];
    if constexpr (std::is_same_v<T, float>) {
      return f32();
    } else {
      return i32();
    }
  }

  std::span<const uint8_t> input_;
  size_t next_ = 0;
};

// Fills samples by pattern: 0 the script's own bytes, 1 a full-scale square
// wave, 2 silence, 3 full-scale noise, 4 a full-scale triangle with a period
// the script chooses.
inline void make_samples(CallScript& script, std::vector<int16_t>& samples) {
  const uint8_t pattern = script.byte() % 5;
  uint32_t seed = script.u32();
  const uint32_t period = (seed & 0xFFFF) | 2;
  for (size_t i = 0; i < samples.size(); ++i) {
    switch (pattern) {
      case 0: samples[i] = static_cast<int16_t>(script.u16()); break;
      case 1: samples[i] = (i / (period / 2)) % 2 ? int16_t{32767} : int16_t{-32768}; break;
      case 2: samples[i] = 0; break;
      case 3:
        seed = seed * 1664525u + 1013904223u;
        samples[i] = static_cast<int16_t>(seed >> 16);
        break;
      default: {
        const uint32_t phase = static_cast<uint32_t>(i % period) * 131070u / period;
        const uint32_t rising = phase <= 65535 ? phase : 131070u - phase;
        samples[i] = static_cast<int16_t>(static_cast<int32_t>(rising) - 32768);
      }
    }
  }
}

}  // namespace voxkiln::fuzz
