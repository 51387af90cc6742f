// What the test double of the engine library writes, shared by the double
// and the tests that check the program passed it on.
#ifndef VOXKILNWIN_TESTS_ENGINE_DOUBLE_OUTPUTS_H
#define VOXKILNWIN_TESTS_ENGINE_DOUBLE_OUTPUTS_H

#include <cstddef>
#include <cstdint>

namespace engine_double {

// Environment variables the double reads (the program reads none).
constexpr const char* kLogVariable = "VOXKILN_DOUBLE_LOG";           // file the calls are appended to
constexpr const char* kCvpcmBytesVariable = "VOXKILN_DOUBLE_CVPCM_BYTES";  // forces cvpcm's count

// Bytes cvpcmFin writes once any sample has been encoded.
constexpr int32_t kFinBytes = 3;

// Byte number index of the encoded stream, counted over all cvpcm calls.
inline uint8_t CodeByte(int64_t index) { return static_cast<uint8_t>(index * 7 + 1); }
// Byte number index of the flush.
inline uint8_t FinByte(int32_t index) { return static_cast<uint8_t>(0xF0 + index); }

// The two samples the double decodes from one ADPCM byte: values whose
// doubling wraps around 16 bits for bytes from 0x80 up.
inline int16_t DecodedSample(uint8_t byte, int half) {
  const int32_t magnitude = int32_t{byte} << 7;
  return static_cast<int16_t>(half == 0 ? magnitude : -magnitude);
}

// FNV-1a over bytes: how the log identifies the samples cvpcm was given.
inline uint64_t Fingerprint(const void* bytes, size_t count) {
  const uint8_t* next = static_cast<const uint8_t*>(bytes);
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < count; ++i) {
    hash ^= next[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace engine_double

#endif  // VOXKILNWIN_TESTS_ENGINE_DOUBLE_OUTPUTS_H
