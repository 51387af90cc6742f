#include "pipeline/pipeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pipeline/stretch.h"
#include "pipeline/threaded.h"

namespace voxkiln {
namespace {

// Kernel 10 (cubic spline, float output), window parameter 6 (span 8) and the
// pass-through stage filter: the converter the engine always uses.
constexpr int32_t kEngineKernel = 10;
constexpr int32_t kEngineWindow = 6;
constexpr int32_t kEngineStageType = 0;

constexpr float kMaxCut = 0.9999f;
constexpr float kMinCut = 0.0001f;

// Twice a section count, with counts above five taken as five. There is no
// lower bound; a negative order enables a cascade that runs no section. The
// product is formed in 64 bits so that no count can overflow it.
int32_t cascade_order(int32_t sections) {
  const int64_t order = 2 * int64_t{sections};
  if (order > 2 * kCascadeMaxSections) return 2 * kCascadeMaxSections;
  if (order < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(order);
}

// The relative cut-off held to 0.0001..0.9999, compared in double; not a
// number becomes the lower bound.
float clamp_cut(float cut) {
  const double value = cut;
  if (value > 0.9999) return kMaxCut;
  if (!(value >= 0.0001)) return kMinCut;
  return cut;
}

int32_t pending_samples(const EngineState& engine) {
  return static_cast<int32_t>(static_cast<const float*>(engine.resampler.write_pos) -
                              engine.resample_out);
}

// Encodes the converter's outputs in pairs; an odd one out moves to the
// front of the area and waits for its partner.
uint8_t* drain(EngineState& engine, uint8_t* out) {
  const int32_t pending = pending_samples(engine);
  if (pending < 2) return out;
  out = encode_converted(engine.encoder, engine.resample_out, pending & ~1, out, engine.batch_path);
  float* next = engine.resample_out;
  if (pending & 1) *next++ = engine.resample_out[pending - 1];
  engine.resampler.write_pos = next;
  return out;
}

// The pipeline sample by sample: pre-filters, drain, volume and push.
uint8_t* convert_one_at_a_time(EngineState& engine, const int16_t* src, int32_t count, uint8_t* out) {
  for (int32_t i = 0; i < count; ++i) {
    int32_t sample = src[i];
    if (engine.lowpass.enabled) sample = prefilter_run(engine.lowpass, sample);
    if (engine.highpass.enabled) sample = prefilter_run(engine.highpass, sample);
    // The outputs of the previous push are encoded before this one is made.
    out = drain(engine, out);
    resampler_push(engine.resampler, apply_volume(sample, engine.volume));
  }
  return out;
}

// The pipeline a stretch at a time: the stretch's samples through the
// pre-filters and the volume, the windows of its emitting runs solved side
// by side, then its pushes in order. A drain before every push only moves
// whole pairs on to the encoder, so leaving drains out changes nothing as
// long as the area has room and the call's last push is still preceded by
// one: the same samples reach the encoder in the same pairs, and the same
// ones stay pending.
uint8_t* convert_in_stretches(EngineState& engine, const int16_t* src, int32_t count, uint8_t* out) {
  SplineStretch& stretch = engine.stretch;
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(count - done, kStretchSamples);
    prepare_stretch(engine, src + done, n);
    done += n;
    const int32_t last = done == count ? n - 1 : n;  // the push a drain must precede
    for (int32_t i = 0; i < n;) {
      if (i == last) out = drain(engine, out);
      i = spline_stretch_push(engine.resampler, stretch, i < last ? last : n, engine.batch_path);
      if (i < last) out = drain(engine, out);  // stopped for room
    }
  }
  return out;
}

}  // namespace

int16_t round_to_int16(float value) {
  if (!(value == value)) return 0;
  if (value >= 32767.0f) return std::numeric_limits<int16_t>::max();
  if (value <= -32768.0f) return std::numeric_limits<int16_t>::min();
  // Inside the range the default rounding mode rounds to nearest, ties to even.
  return static_cast<int16_t>(std::lrint(double{value}));
}

void engine_set_filter(EngineState& engine, int32_t hp_sections, float hp_cut,
                       int32_t lp_sections, float lp_cut) {
  engine.highpass.order = cascade_order(hp_sections);
  engine.lowpass.order = cascade_order(lp_sections);
  engine.highpass.cut = clamp_cut(hp_cut);
  engine.lowpass.cut = clamp_cut(lp_cut);
  engine.lowpass.enabled = false;
  engine.highpass.enabled = false;
  if (engine.src_rate == 0 || engine.dst_rate == 0) return;

  // The cut-off is a fraction of half the destination rate, taken in whole
  // hertz; the cascades run at the source rate.
  const double sample_rate = engine.src_rate;
  const double reference = engine.dst_rate / 2;
  if (engine.lowpass.order != 0) {
    engine.lowpass.enabled = true;
    design_lowpass(engine.lowpass, sample_rate, reference);
  }
  if (engine.highpass.order != 0) {
    engine.highpass.enabled = true;
    design_highpass(engine.highpass, sample_rate, reference);
  }
}

void engine_set_vol(EngineState& engine, float factor) {
  engine.volume = static_cast<float>(double{factor} * 0.0625);
}

void engine_set_freq(EngineState& engine, int32_t src_rate, int32_t dst_rate) {
  engine.src_rate = src_rate;
  engine.dst_rate = dst_rate;
  // Beyond the ratio one push could append more outputs than the converter is
  // built for; such rates, and rates of 0 or below, give a converter that
  // takes every push and emits nothing.
  const bool convertible = settings::ratio_allowed(src_rate, dst_rate);
  resampler_setup(kEngineKernel, engine.resampler, engine.resample_out,
                  convertible ? src_rate : 0, convertible ? dst_rate : 0, kEngineWindow,
                  kEngineStageType);
  if (src_rate <= dst_rate) engine.lowpass.enabled = false;
}

void engine_init_m6258(EngineState& engine) {
  encoder_reset(engine.encoder);
  decoder_reset(engine.decoder);
}

int32_t engine_cvpcm(EngineState& engine, const int16_t* src, uint8_t* out, int32_t count) {
  if (count <= 0 || engine.resampler.write_pos == nullptr) return 0;
  uint8_t* const start = out;
  if (engine.batch_path != BatchPath::kOneAtATime && spline_stretch_applies(engine.resampler)) {
    const int32_t threads = pipeline_thread_count(engine, count);
    if (threads < 2 || !convert_threaded(engine, src, count, threads, out)) {
      out = convert_in_stretches(engine, src, count, out);
    }
  } else {
    out = convert_one_at_a_time(engine, src, count, out);
  }
  return static_cast<int32_t>(out - start);
}

int32_t engine_cvpcm_fin(EngineState& engine, uint8_t* out) {
  if (engine.resampler.write_pos == nullptr) return 0;
  int32_t pending = pending_samples(engine);
  if (pending == 0) return 0;
  if (pending & 1) {
    // The partner of a last odd sample is half of it. The area always has
    // room: a full area holds an even number of samples.
    engine.resample_out[pending] = static_cast<float>(0.5 * engine.resample_out[pending - 1]);
    ++pending;
  }
  encode_converted(engine.encoder, engine.resample_out, pending, out, engine.batch_path);
  engine.resampler.write_pos = engine.resample_out;
  return pending / 2;
}

int32_t engine_adpcm2pcm(EngineState& engine, const uint8_t* src, int16_t* dst, int32_t count) {
  // The result counts bytes of samples in 32 bits, so larger counts are
  // refused rather than reported wrongly.
  if (count <= 0 || count > std::numeric_limits<int32_t>::max() / 4) return 0;
  decode_bytes(src, count, dst, engine.decoder);
  return count * 4;
}

void engine_start_stream(EngineState& engine, int32_t src_rate, int32_t dst_rate, float volume) {
  engine_set_freq(engine, src_rate, dst_rate);
  engine_set_vol(engine, volume);
  engine_set_filter(engine, kStreamHighpassSections, kStreamHighpassCut, kStreamLowpassSections,
                    kStreamLowpassCut);
  engine_init_m6258(engine);
}

}  // namespace voxkiln
