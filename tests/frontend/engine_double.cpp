// A stand-in for the engine library, built only for the tests: it exports
// the seven functions the program binds, appends each call and its arguments
// to the file named by VOXKILN_DOUBLE_LOG, and writes output the tests can
// recognise. Built without cvpcmFin when VOXKILN_DOUBLE_WITHOUT_CVPCMFIN is
// defined, as a library that lacks an export.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine_double_outputs.h"

namespace {

int32_t src_rate = 0;
int32_t dst_rate = 0;
int64_t bytes_encoded = 0;
int64_t samples_encoded = 0;
const uint8_t* last_cvpcm_out = nullptr;

void Log(const char* format, ...) {
  const char* path = std::getenv(engine_double::kLogVariable);
  if (path == nullptr) return;
  std::FILE* file = std::fopen(path, "a");
  if (file == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(file, format, arguments);
  va_end(arguments);
  std::fputc('\n', file);
  std::fclose(file);
}

// Marks the moment the program loaded the library.
__attribute__((constructor)) void LogLoad() { Log("loaded"); }

}  // namespace

#define DOUBLE_EXPORT extern "C" __attribute__((visibility("default")))

DOUBLE_EXPORT void set_vol(float factor) { Log("set_vol %.9g", factor); }

DOUBLE_EXPORT void set_freq(int32_t src, int32_t dst) {
  src_rate = src;
  dst_rate = dst;
  Log("set_freq %d %d", src, dst);
}

DOUBLE_EXPORT void set_filter(int32_t hp_sections, float hp_cut, int32_t lp_sections, float lp_cut) {
  Log("set_filter %d %.9g %d %.9g", hp_sections, hp_cut, lp_sections, lp_cut);
}

DOUBLE_EXPORT void initM6258(void) {
  bytes_encoded = 0;
  samples_encoded = 0;
  Log("initM6258");
}

// Writes about as many bytes as the real encoder would, count x dst / src / 2,
// or the count VOXKILN_DOUBLE_CVPCM_BYTES names.
DOUBLE_EXPORT int32_t cvpcm(const int16_t* src, uint8_t* out, int32_t count) {
  Log("cvpcm count=%d samples=%016" PRIx64, count,
      engine_double::Fingerprint(src, count > 0 ? static_cast<size_t>(count) * 2 : 0));
  int64_t written = src_rate > 0 && count > 0 ? int64_t{count} * dst_rate / src_rate / 2 : 0;
  if (const char* forced = std::getenv(engine_double::kCvpcmBytesVariable)) written = std::atoll(forced);
  for (int64_t i = 0; i < written; ++i) out[i] = engine_double::CodeByte(bytes_encoded + i);
  bytes_encoded += written;
  samples_encoded += count > 0 ? count : 0;
  last_cvpcm_out = out;
  return static_cast<int32_t>(written);
}

#ifndef VOXKILN_DOUBLE_WITHOUT_CVPCMFIN
// Logs where it was asked to write, counted from the last cvpcm's output.
DOUBLE_EXPORT int32_t cvpcmFin(uint8_t* out) {
  Log("cvpcmFin at=%" PRIdPTR,
      reinterpret_cast<intptr_t>(out) - reinterpret_cast<intptr_t>(last_cvpcm_out));
  if (samples_encoded == 0) return 0;
  for (int32_t i = 0; i < engine_double::kFinBytes; ++i) out[i] = engine_double::FinByte(i);
  return engine_double::kFinBytes;
}
#endif

DOUBLE_EXPORT int32_t adpcm2pcm(const uint8_t* src, int16_t* dst, int32_t count) {
  Log("adpcm2pcm count=%d", count);
  for (int32_t i = 0; i < count; ++i) {
    dst[2 * i] = engine_double::DecodedSample(src[i], 0);
    dst[2 * i + 1] = engine_double::DecodedSample(src[i], 1);
  }
  return count > 0 ? count * 4 : 0;
}
