// Converted samples rounded to 16 bits a block at a time, and encoded.
#include "pipeline/pipeline.h"
#include "support/simd.h"

namespace voxkiln {

void round_block_to_int16(const float* values, int16_t* out, int32_t count, BatchPath path) {
  int32_t i = 0;
#if VOXKILN_SSE2
  const BatchPath resolved = resolve_batch_path(path);
  if (resolved == BatchPath::kSse2 || resolved == BatchPath::kAvx2) {
    // Not-a-number becomes 0 and the rest is held to the 16-bit range before
    // the conversion, which rounds to nearest, ties to even, as the default
    // rounding mode does for round_to_int16.
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    for (; i + 8 <= count; i += 8) {
      __m128 a = _mm_loadu_ps(values + i);
      __m128 b = _mm_loadu_ps(values + i + 4);
      a = _mm_max_ps(_mm_min_ps(_mm_and_ps(a, _mm_cmpord_ps(a, a)), high), low);
      b = _mm_max_ps(_mm_min_ps(_mm_and_ps(b, _mm_cmpord_ps(b, b)), high), low);
      const __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
  }
#else
  (void)path;
#endif
  for (; i < count; ++i) out[i] = round_to_int16(values[i]);
}

uint8_t* encode_converted(AdpcmEncoderState& encoder, const float* samples, int32_t count, uint8_t* out,
                          BatchPath path) {
  int16_t scratch[kDrainBlock];
  while (count > 0) {
    const int32_t block = count < kDrainBlock ? count : kDrainBlock;
    round_block_to_int16(samples, scratch, block, path);
    encode_block(out, scratch, block, encoder);
    out += block / 2;
    samples += block;
    count -= block;
  }
  return out;
}

}  // namespace voxkiln
