// The decoder's C functions: a decoder model's state, bytes in, samples out.
#include <cstdint>
#include <new>

#include "models/decoder_model.h"
#include "voxkiln_codec.h"

struct voxkiln_decoder {
  voxkiln::models::DecoderModel model;
  voxkiln::models::ModelState state;
};

extern "C" {

voxkiln_status voxkiln_decoder_create(int32_t model, voxkiln_decoder** decoder) {
  if (decoder) *decoder = nullptr;
  if (!decoder) return VOXKILN_ERROR_NULL_POINTER;
  if (model != VOXKILN_MODEL_CHIP && model != VOXKILN_MODEL_CLAMP10 && model != VOXKILN_MODEL_LEAKY &&
      model != VOXKILN_MODEL_UNCLAMPED) {
    return VOXKILN_ERROR_BAD_MODEL;
  }
  *decoder = new (std::nothrow) voxkiln_decoder{static_cast<voxkiln::models::DecoderModel>(model), {}};
  return *decoder ? VOXKILN_OK : VOXKILN_ERROR_OUT_OF_MEMORY;
}

void voxkiln_decoder_destroy(voxkiln_decoder* decoder) { delete decoder; }

voxkiln_status voxkiln_decoder_reset(voxkiln_decoder* decoder) {
  if (!decoder) return VOXKILN_ERROR_NULL_POINTER;
  decoder->state = {};
  return VOXKILN_OK;
}

voxkiln_status voxkiln_decoder_decode(voxkiln_decoder* decoder, const uint8_t* bytes, size_t count,
                                      int16_t* samples, size_t capacity, size_t* written) {
  if (written) *written = 0;
  if (!decoder || !written || (!bytes && count > 0) || (!samples && capacity > 0)) {
    return VOXKILN_ERROR_NULL_POINTER;
  }
  if (count > PTRDIFF_MAX / (2 * sizeof(int16_t)) || capacity > PTRDIFF_MAX / sizeof(int16_t)) {
    return VOXKILN_ERROR_COUNT_OVERFLOW;
  }
  if (capacity < 2 * count) return VOXKILN_ERROR_OUTPUT_TOO_SMALL;
  using voxkiln::models::model_sample;
  using voxkiln::models::step;
  const voxkiln::models::DecoderModel model = decoder->model;
  for (size_t i = 0; i < count; ++i) {
    samples[2 * i] = model_sample(model, step(model, decoder->state, bytes[i] & 0x0F));
    samples[2 * i + 1] = model_sample(model, step(model, decoder->state, bytes[i] >> 4));
  }
  *written = 2 * count;
  return VOXKILN_OK;
}

}  // extern "C"
