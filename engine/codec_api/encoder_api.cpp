// The encoder's C functions: argument checks, the piece-by-piece loop
// between the caller's samples, the stream and the caller's buffer, and the
// wall that keeps exceptions inside the library.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "best/best_options.h"
#include "codec_api/encoder_stream.h"
#include "settings/codec_options.h"
#include "settings/rates.h"
#include "trellis/search_options.h"
#include "voxkiln_codec.h"

// Passes a caller's samples to an encoder stream in bounded pieces and its bytes on to a buffer of
// any size. Bytes that do not fit stay in staged, a view of the stream's own memory, so the stream
// is called again only once staged is empty. Writes come first, then finish calls until nothing is
// left. An exception during either sets broken, after which both refuse to work.
struct voxkiln_encoder {
  std::unique_ptr<voxkiln::codec_api::EncoderStream> stream;
  std::span<const uint8_t> staged;  // bytes encoded and not yet handed out
  bool finishing = false;           // finish was called: no more samples
  bool flushed = false;             // the stream's last bytes are staged
  bool broken = false;              // a call failed mid-way
};

namespace voxkiln::codec_api {
namespace {

// Moves staged bytes into out[*written..capacity).
void hand_out(voxkiln_encoder& encoder, uint8_t* out, size_t capacity, size_t& written) {
  // written never exceeds capacity, so the subtraction cannot wrap.
  const size_t n = std::min(encoder.staged.size(), capacity - written);
  // With nothing to copy, out or the staged pointer may be null, which memcpy does not allow even
  // for zero bytes.
  if (n > 0) std::memcpy(out + written, encoder.staged.data(), n);
  encoder.staged = encoder.staged.subspan(n);
  written += n;
}

// Runs body; an exception from it leaves the encoder broken and becomes a
// status, so that none crosses the C interface.
template <typename Body>
voxkiln_status guarded(voxkiln_encoder& encoder, Body body) {
  try {
    body();
    return VOXKILN_OK;
  } catch (const std::bad_alloc&) {
    encoder.broken = true;
    return VOXKILN_ERROR_OUT_OF_MEMORY;
  } catch (...) {
    encoder.broken = true;
    return VOXKILN_ERROR_BROKEN;
  }
}

template <typename Sample>
voxkiln_status write_samples(voxkiln_encoder* encoder, const Sample* samples, size_t count, size_t* used,
                             uint8_t* out, size_t capacity, size_t* written) {
  if (used) *used = 0;
  if (written) *written = 0;
  if (!encoder || !used || !written || (!samples && count > 0) || (!out && capacity > 0)) {
    return VOXKILN_ERROR_NULL_POINTER;
  }
  if (count > PTRDIFF_MAX / sizeof(Sample) || capacity > PTRDIFF_MAX) return VOXKILN_ERROR_COUNT_OVERFLOW;
  if (encoder->broken) return VOXKILN_ERROR_BROKEN;
  if (encoder->finishing) return VOXKILN_ERROR_FINISHED;
  size_t taken = 0;
  size_t put = 0;
  const voxkiln_status status = guarded(*encoder, [&] {
    for (;;) {
      hand_out(*encoder, out, capacity, put);
      if (!encoder->staged.empty() || taken == count || put == capacity) break;
      const size_t n = std::min(encoder->stream->piece_samples(), count - taken);
      encoder->staged = encoder->stream->encode(std::span<const Sample>(samples + taken, n));
      taken += n;
    }
  });
  *used = taken;
  *written = put;
  return status;
}

// The options as the first interface laid them out, before use_clamp and
// the version: what programs built then pass (and what the first
// interface's voxkiln_encoder_options_init fills).
struct OptionsBeforeUseClamp {
  size_t size;
  int32_t src_rate;
  int32_t dst_rate;
  int32_t mode;
  int32_t model;
  int32_t effort;
  double gain;
  double headroom_db;
  double bandwidth;
  double shape_strength;
  int32_t dc_filter;
};
// The size alone tells the layouts apart.
static_assert(sizeof(OptionsBeforeUseClamp) != sizeof(voxkiln_encoder_options));

}  // namespace

// The caller's options in this version's layout, by their size (and
// version): the fields of the layout before use_clamp as they are, the
// others at their defaults. False for a layout no version had.
bool read_options(const void* given, voxkiln_encoder_options& full) {
  size_t size;  // the first field of every layout
  std::memcpy(&size, given, sizeof size);
  if (size == sizeof(OptionsBeforeUseClamp)) {
    OptionsBeforeUseClamp old;
    std::memcpy(&old, given, sizeof old);
    voxkiln_encoder_options_init_sized(&full, sizeof full);
    full.src_rate = old.src_rate;
    full.dst_rate = old.dst_rate;
    full.mode = old.mode;
    full.model = old.model;
    full.effort = old.effort;
    full.gain = old.gain;
    full.headroom_db = old.headroom_db;
    full.bandwidth = old.bandwidth;
    full.shape_strength = old.shape_strength;
    full.dc_filter = old.dc_filter;
    full.use_clamp = 0;
    return true;
  }
  if (size != sizeof(voxkiln_encoder_options)) return false;
  std::memcpy(&full, given, sizeof full);
  return full.version == VOXKILN_ENCODER_OPTIONS_VERSION;
}

voxkiln_status check_options(const voxkiln_encoder_options& options) {
  if (options.mode != VOXKILN_MODE_SEED && options.mode != VOXKILN_MODE_BEST) return VOXKILN_ERROR_BAD_MODE;
  if (!settings::sound_rate_in_range(options.src_rate) || !settings::sound_rate_in_range(options.dst_rate) ||
      !settings::ratio_allowed(options.src_rate, options.dst_rate)) {
    return VOXKILN_ERROR_BAD_RATE;
  }
  if (!std::isfinite(options.gain) || options.gain < 0 || options.gain > VOXKILN_MAX_GAIN) {
    return VOXKILN_ERROR_BAD_GAIN;
  }
  if ((options.model < 0 || options.model >= static_cast<int32_t>(voxkiln::models::kModelCount)) &&
      !(options.mode == VOXKILN_MODE_BEST && settings::is_model_set(options.model))) {
    return VOXKILN_ERROR_BAD_MODEL;
  }
  if (options.mode == VOXKILN_MODE_SEED && options.model != VOXKILN_MODEL_CHIP) return VOXKILN_ERROR_BAD_MODEL;
  if (options.effort < VOXKILN_MIN_EFFORT || options.effort > VOXKILN_MAX_EFFORT) return VOXKILN_ERROR_BAD_EFFORT;
  // The rest (headroom, bandwidth, shaping) as best mode checks them; with
  // the chip model in seed mode, so that its settings are checked alike,
  // except the headroom, which seed mode ignores: only its range is checked.
  best::BestOptions best = settings::best_options(options);
  if (options.mode == VOXKILN_MODE_SEED) {
    if (!(best.headroom_db >= 0 && best.headroom_db <= best::kMaxHeadroomDb)) return VOXKILN_ERROR_BAD_OPTION;
    best.headroom_db = 0;
  }
  if (!best::validate(best).empty()) return VOXKILN_ERROR_BAD_OPTION;
  return VOXKILN_OK;
}

}  // namespace voxkiln::codec_api

// The header's limits are the engine's (settings/rates.h), spelled for C.
static_assert(VOXKILN_MIN_RATE == voxkiln::settings::kMinSoundRate &&
              VOXKILN_MAX_RATE == voxkiln::settings::kMaxSoundRate &&
              VOXKILN_MAX_RATIO == voxkiln::settings::kMaxRateRatio);
static_assert(VOXKILN_MIN_EFFORT == voxkiln::trellis::kMinEffort && VOXKILN_MAX_EFFORT == voxkiln::trellis::kMaxEffort);
static_assert(VOXKILN_MODEL_CHIP == static_cast<int>(voxkiln::models::DecoderModel::kChip) &&
              VOXKILN_MODEL_CLAMP10 == static_cast<int>(voxkiln::models::DecoderModel::kClamp10) &&
              VOXKILN_MODEL_LEAKY == static_cast<int>(voxkiln::models::DecoderModel::kLeaky) &&
              VOXKILN_MODEL_UNCLAMPED == static_cast<int>(voxkiln::models::DecoderModel::kUnclamped) &&
              VOXKILN_MODEL_MDX == static_cast<int>(voxkiln::models::DecoderModel::kMdx) &&
              VOXKILN_MODEL_X68SOUND == static_cast<int>(voxkiln::models::DecoderModel::kX68Sound) &&
              VOXKILN_MODEL_ADPCMA == static_cast<int>(voxkiln::models::DecoderModel::kAdpcmA) &&
              VOXKILN_MODEL_ADPCMA + 1 == voxkiln::models::kModelCount);

extern "C" {

voxkiln_status voxkiln_encoder_options_init_sized(voxkiln_encoder_options* options, size_t size) {
  if (!options) return VOXKILN_ERROR_NULL_POINTER;
  // Best mode, with its defaults, which are every mode's: no source rate,
  // 15625 Hz out, the chip, gain 1.
  voxkiln_encoder_options defaults{};
  defaults.size = sizeof defaults;
  defaults.version = VOXKILN_ENCODER_OPTIONS_VERSION;
  defaults.mode = VOXKILN_MODE_BEST;
  voxkiln::settings::put_best_options(voxkiln::best::BestOptions{}, defaults);
  if (size == sizeof defaults) {
    *options = defaults;
    return VOXKILN_OK;
  }
  if (size == sizeof(voxkiln::codec_api::OptionsBeforeUseClamp)) {
    // The first interface's layout, with its defaults: seed mode was its
    // default, and the programs built for it keep what they were built for.
    const voxkiln::codec_api::OptionsBeforeUseClamp old{
        size,           defaults.src_rate,    defaults.dst_rate,  VOXKILN_MODE_SEED,
        defaults.model, defaults.effort,      defaults.gain,      defaults.headroom_db,
        defaults.bandwidth, defaults.shape_strength, defaults.dc_filter};
    std::memcpy(static_cast<void*>(options), &old, sizeof old);
    return VOXKILN_OK;
  }
  return VOXKILN_ERROR_OPTIONS_SIZE;
}

// The first interface's entry, called by programs built before the sized
// one: their struct is the layout before use_clamp. (The parentheses keep
// the header's macro of the same name from applying.)
voxkiln_status(voxkiln_encoder_options_init)(voxkiln_encoder_options* options) {
  return voxkiln_encoder_options_init_sized(options, sizeof(voxkiln::codec_api::OptionsBeforeUseClamp));
}

voxkiln_status voxkiln_encoder_create(const voxkiln_encoder_options* options, voxkiln_encoder** encoder) {
  if (encoder) *encoder = nullptr;
  if (!options || !encoder) return VOXKILN_ERROR_NULL_POINTER;
  voxkiln_encoder_options full;
  if (!voxkiln::codec_api::read_options(options, full)) return VOXKILN_ERROR_OPTIONS_SIZE;
  const voxkiln_status status = voxkiln::codec_api::check_options(full);
  if (status != VOXKILN_OK) return status;
  try {
    auto made = std::make_unique<voxkiln_encoder>();
    made->stream = full.mode == VOXKILN_MODE_SEED ? voxkiln::codec_api::make_seed_stream(full)
                                                  : voxkiln::codec_api::make_best_stream(full);
    *encoder = made.release();
    return VOXKILN_OK;
  } catch (const std::bad_alloc&) {
    return VOXKILN_ERROR_OUT_OF_MEMORY;
  } catch (...) {
    // The options were checked; what is left is the converter refusing them.
    return VOXKILN_ERROR_BAD_OPTION;
  }
}

void voxkiln_encoder_destroy(voxkiln_encoder* encoder) { delete encoder; }

voxkiln_status voxkiln_encoder_set_threads(voxkiln_encoder* encoder, int32_t threads) {
  if (!encoder) return VOXKILN_ERROR_NULL_POINTER;
  if (encoder->broken) return VOXKILN_ERROR_BROKEN;
  if (encoder->finishing) return VOXKILN_ERROR_FINISHED;
  if (threads < 0) return VOXKILN_ERROR_BAD_OPTION;
  return voxkiln::codec_api::guarded(*encoder, [&] { encoder->stream->set_threads(threads); });
}

voxkiln_status voxkiln_encoder_write_s16(voxkiln_encoder* encoder, const int16_t* samples, size_t count,
                                         size_t* used, uint8_t* out, size_t capacity, size_t* written) {
  return voxkiln::codec_api::write_samples(encoder, samples, count, used, out, capacity, written);
}

voxkiln_status voxkiln_encoder_write_float(voxkiln_encoder* encoder, const float* samples, size_t count,
                                           size_t* used, uint8_t* out, size_t capacity, size_t* written) {
  return voxkiln::codec_api::write_samples(encoder, samples, count, used, out, capacity, written);
}

voxkiln_status voxkiln_encoder_finish(voxkiln_encoder* encoder, uint8_t* out, size_t capacity, size_t* written) {
  if (written) *written = 0;
  if (!encoder || !written || (!out && capacity > 0)) return VOXKILN_ERROR_NULL_POINTER;
  if (capacity > PTRDIFF_MAX) return VOXKILN_ERROR_COUNT_OVERFLOW;
  if (encoder->broken) return VOXKILN_ERROR_BROKEN;
  // Set even if no byte fits, so writes are refused from now on. The argument errors above return
  // earlier and leave the stream open.
  encoder->finishing = true;
  size_t put = 0;
  const voxkiln_status status = voxkiln::codec_api::guarded(*encoder, [&] {
    // Bytes of earlier writes first, then the stream's last ones.
    voxkiln::codec_api::hand_out(*encoder, out, capacity, put);
    // The stream's finish runs once, and only when staged is empty, since its result replaces
    // staged.
    if (encoder->staged.empty() && !encoder->flushed) {
      encoder->staged = encoder->stream->finish();
      encoder->flushed = true;
      voxkiln::codec_api::hand_out(*encoder, out, capacity, put);
    }
  });
  *written = put;
  if (status != VOXKILN_OK) return status;
  // With 10 bytes staged, 1 final byte and capacity 4, three calls write 4, 4 and 3 bytes; the
  // first two return VOXKILN_MORE_OUTPUT, the third VOXKILN_OK. Further calls write 0 bytes and
  // return VOXKILN_OK.
  return encoder->flushed && encoder->staged.empty() ? VOXKILN_OK : VOXKILN_MORE_OUTPUT;
}

}  // extern "C"
