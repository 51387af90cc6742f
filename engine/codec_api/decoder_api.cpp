// The decoder's C functions: a decoder model's state, bytes in, samples out.
#include <cstdint>
#include <new>

#include "models/decoder_model.h"
#include "voxkiln_codec.h"

// Expands ADPCM bytes into 16-bit samples, two per byte, for a caller that holds the decoder as an
// opaque handle. Creation fixes the model and its start state; each decode call advances that
// state in place, so a stream may be split between calls at any byte. Reset restores the start
// state and keeps the model.
struct voxkiln_decoder {
  voxkiln::models::DecoderModel model;
  voxkiln::models::ModelState state;
};

extern "C" {

voxkiln_status voxkiln_decoder_create(int32_t model, voxkiln_decoder** decoder) {
  if (decoder) *decoder = nullptr;
  if (!decoder) return VOXKILN_ERROR_NULL_POINTER;
  if (model < 0 || model >= static_cast<int32_t>(voxkiln::models::kModelCount)) return VOXKILN_ERROR_BAD_MODEL;
  const auto decoder_model = static_cast<voxkiln::models::DecoderModel>(model);
  *decoder = new (std::nothrow) voxkiln_decoder{decoder_model, voxkiln::models::start_state(decoder_model)};
  return *decoder ? VOXKILN_OK : VOXKILN_ERROR_OUT_OF_MEMORY;
}

void voxkiln_decoder_destroy(voxkiln_decoder* decoder) { delete decoder; }

voxkiln_status voxkiln_decoder_reset(voxkiln_decoder* decoder) {
  if (!decoder) return VOXKILN_ERROR_NULL_POINTER;
  decoder->state = voxkiln::models::start_state(decoder->model);
  return VOXKILN_OK;
}

voxkiln_status voxkiln_decoder_decode(voxkiln_decoder* decoder, const uint8_t* bytes, size_t count,
                                      int16_t* samples, size_t capacity, size_t* written) {
  // Zeroed before the checks, so an error return never leaves a stale count.
  if (written) *written = 0;
  if (!decoder || !written || (!bytes && count > 0) || (!samples && capacity > 0)) {
    return VOXKILN_ERROR_NULL_POINTER;
  }
  // Bounds count before it is doubled below; otherwise 2 * count could wrap and a short buffer
  // would pass.
  if (count > PTRDIFF_MAX / (2 * sizeof(int16_t)) || capacity > PTRDIFF_MAX / sizeof(int16_t)) {
    return VOXKILN_ERROR_COUNT_OVERFLOW;
  }
  if (capacity < 2 * count) return VOXKILN_ERROR_OUTPUT_TOO_SMALL;
  using voxkiln::models::output_sample;
  using voxkiln::models::step;
  const voxkiln::models::DecoderModel model = decoder->model;
  voxkiln::models::ModelState& state = decoder->state;
  for (size_t i = 0; i < count; ++i) {
    // The low half holds the earlier code: byte 0x52 steps code 2, then 5. The order matters
    // because both steps share state.
    samples[2 * i] = output_sample(model, state, step(model, state, bytes[i] & 0x0F));
    samples[2 * i + 1] = output_sample(model, state, step(model, state, bytes[i] >> 4));
  }
  *written = 2 * count;
  return VOXKILN_OK;
}

}  // extern "C"
