// The library's exported functions: thin C wrappers over the pipeline
// operations on the engine's one static record.
#define VOXKILN_BUILDING
#include "api/voxkiln.h"

#include "api/module_entry.h"
#include "pipeline/engine_state.h"
#include "pipeline/pipeline.h"

namespace voxkiln {
namespace {
// The one stream the exports serve, as a fresh record starts.
EngineState engine;
// The library's own handle, recorded at load.
void* module_handle = nullptr;
}  // namespace

void record_module_handle(void* handle) { module_handle = handle; }
}  // namespace voxkiln

using voxkiln::engine;

extern "C" {

int32_t VOXKILN_CALL DLLStartUp(void) { return voxkiln::module_handle != nullptr ? 1 : 0; }

void VOXKILN_CALL set_filter(int32_t hp_sections, float hp_cut, int32_t lp_sections, float lp_cut) {
  voxkiln::engine_set_filter(engine, hp_sections, hp_cut, lp_sections, lp_cut);
}

void VOXKILN_CALL set_vol(float factor) { voxkiln::engine_set_vol(engine, factor); }

void VOXKILN_CALL set_freq(int32_t src_rate, int32_t dst_rate) {
  voxkiln::engine_set_freq(engine, src_rate, dst_rate);
}

void VOXKILN_CALL initM6258(void) { voxkiln::engine_init_m6258(engine); }

int32_t VOXKILN_CALL cvpcm(const int16_t* src, uint8_t* out, int32_t count) {
  return voxkiln::engine_cvpcm(engine, src, out, count);
}

int32_t VOXKILN_CALL cvpcmFin(uint8_t* out) { return voxkiln::engine_cvpcm_fin(engine, out); }

int32_t VOXKILN_CALL adpcm2pcm(const uint8_t* src, int16_t* dst, int32_t count) {
  return voxkiln::engine_adpcm2pcm(engine, src, dst, count);
}

}  // extern "C"
