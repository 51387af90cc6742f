// A pre-filter cascade over a stretch of samples, for the batched pipeline.
//
// Sample by sample, each section's step waits for the previous section's
// output of the same sample, and every step is a chain of single-precision
// stores: the cascade waits on latency while the processor's units idle. Over
// a stretch the sections run skewed instead, each a few samples behind the
// one before it, so that the sections of one step are independent of one
// another and run side by side in SSE2 lanes, two to a register. Each lane
// performs its section's operations exactly, so every value is the one
// section_step stores, and each section sees its samples in order.
//
// A caller may give a companion: any copyable object with next(), called
// once per sample, whose own dependent chain then runs while the cascade's
// chains wait (the converter's plan of positions does this).
#pragma once

#include <cstdint>
#include <limits>

#include "prefilter/prefilter.h"
#include "support/numeric.h"
#include "support/simd.h"

namespace voxkiln {

// Working space of one cascade over up to `kCascadeStretchMax` samples.
inline constexpr int32_t kCascadeStretchMax = 512;
struct CascadeScratch {
  double in[kCascadeStretchMax] = {};  // the inputs as the first section takes them
  float out[kCascadeStretchMax] = {};  // the last section's outputs before truncation
};

namespace cascade_detail {

inline float cascade_input(int32_t sample) { return sample == 0 ? kZeroInputStandIn : static_cast<float>(sample); }

// The cascade's coefficients and running values in locals for the stretch;
// written back after it, as the last sample leaves them.
template <int Sections>
struct CascadeValues {
  BiquadSection s[Sections + 1];
  float w[Sections + 1], w1[Sections + 1], w2[Sections + 1], x[Sections + 1];

  explicit CascadeValues(const PreFilterCascade& cascade) {
    for (int j = 0; j < Sections; ++j) {
      s[j] = cascade.sections[j];
      w[j] = cascade.w[j];
      w1[j] = cascade.w1[j];
      w2[j] = cascade.w2[j];
    }
    for (int j = 0; j <= Sections; ++j) x[j] = cascade.x[j];
  }

  void store(PreFilterCascade& cascade) const {
    for (int j = 0; j < Sections; ++j) {
      cascade.w[j] = w[j];
      cascade.w1[j] = w1[j];
      cascade.w2[j] = w2[j];
    }
    for (int j = 0; j <= Sections; ++j) cascade.x[j] = x[j];
  }

  // Sample by sample, in place: the order of prefilter_run. The companion
  // goes along, a step per sample (a copy in locals for the loop).
  template <class Companion>
  void run_in_order(int32_t* samples, int32_t count, Companion& companion) {
    Companion local = companion;
    for (int32_t i = 0; i < count; ++i) {
      local.next();
      x[0] = cascade_input(samples[i]);
      for (int j = 0; j < Sections; ++j) x[j + 1] = section_step(s[j], x[j], w[j], w1[j], w2[j]);
      samples[i] = truncate_toward_zero(x[Sections]);
    }
    companion = local;
  }
};

template <int Sections, class Companion>
void run_in_order(PreFilterCascade& cascade, int32_t* samples, int32_t count, Companion& companion) {
  CascadeValues<Sections> c(cascade);
  c.run_in_order(samples, count, companion);
  c.store(cascade);
}

template <class Companion>
void run_in_order(PreFilterCascade& cascade, int32_t* samples, int32_t count, Companion& companion) {
  switch (prefilter_section_count(cascade)) {
    case 0: return run_in_order<0, Companion>(cascade, samples, count, companion);
    case 1: return run_in_order<1, Companion>(cascade, samples, count, companion);
    case 2: return run_in_order<2, Companion>(cascade, samples, count, companion);
    case 3: return run_in_order<3, Companion>(cascade, samples, count, companion);
    case 4: return run_in_order<4, Companion>(cascade, samples, count, companion);
    default: return run_in_order<5, Companion>(cascade, samples, count, companion);
  }
}
static_assert(kCascadeMaxSections == 5, "the cascades are instantiated for 0 to 5 sections");

#if VOXKILN_SSE2

inline double lane(__m128d v, int l) { return l == 0 ? _mm_cvtsd_f64(v) : _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

inline float lane(__m128 v, int l) { return l == 0 ? _mm_cvtss_f32(v) : _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1)); }

inline __m128d select(__m128d mask, __m128d taken, __m128d kept) {
  return _mm_or_pd(_mm_and_pd(mask, taken), _mm_andnot_pd(mask, kept));
}

// The sections of a cascade in SSE2 lanes, sections 2r and 2r + 1 in
// register r, skewed by kLag steps per section: at step t section j takes
// sample t - kLag * j, which section j - 1 finished kLag steps earlier. A lag
// of one step would chain every step to the previous one's outputs through
// the register they share; three steps leave each section's own recursion as
// the only chain. A lane past the last section (the upper lane of an odd
// cascade) has zero coefficients and its values are never used.
template <int Sections>
struct CascadeLanes {
  static constexpr int kRegs = (Sections + 1) / 2;
  static constexpr int32_t kLag = 3;
  static constexpr int32_t kDelay = kLag * (Sections - 1);  // steps from a sample's entry to its exit

  __m128d fb1[kRegs], fb2[kRegs], b0[kRegs], b1[kRegs], b2[kRegs];
  __m128d w[kRegs], w1[kRegs], w2[kRegs];
  __m128d out[kLag][kRegs];   // out[k]: the sections' outputs k + 1 steps back
  __m128 last_single[kRegs];  // the latest outputs as floats

  explicit CascadeLanes(const CascadeValues<Sections>& c) {
    for (int r = 0; r < kRegs; ++r) {
      const int lo = 2 * r;
      const int hi = 2 * r + 1;
      const bool real = hi < Sections;
      fb1[r] = _mm_set_pd(real ? c.s[hi].fb1 : 0.0, c.s[lo].fb1);
      fb2[r] = _mm_set_pd(real ? c.s[hi].fb2 : 0.0, c.s[lo].fb2);
      b0[r] = _mm_set_pd(real ? c.s[hi].b0 : 0.0, c.s[lo].b0);
      b1[r] = _mm_set_pd(real ? c.s[hi].b1 : 0.0, c.s[lo].b1);
      b2[r] = _mm_set_pd(real ? c.s[hi].b2 : 0.0, c.s[lo].b2);
      w[r] = _mm_set_pd(real ? c.w[hi] : 0.0, c.w[lo]);
      w1[r] = _mm_set_pd(real ? c.w1[hi] : 0.0, c.w1[lo]);
      w2[r] = _mm_set_pd(real ? c.w2[hi] : 0.0, c.w2[lo]);
      for (int k = 0; k < kLag; ++k) out[k][r] = _mm_setzero_pd();
      last_single[r] = _mm_setzero_ps();
    }
  }

  void store(CascadeValues<Sections>& c) const {
    for (int j = 0; j < Sections; ++j) {
      c.w[j] = static_cast<float>(lane(w[j / 2], j % 2));
      c.w1[j] = static_cast<float>(lane(w1[j / 2], j % 2));
      c.w2[j] = static_cast<float>(lane(w2[j / 2], j % 2));
    }
  }

  // One step: section 0 takes `input`; section j the output of section j - 1
  // from kLag steps back. With `Masked`, only the sections whose bit is set
  // in `active` (bit j for section j) change their running values.
  template <bool Masked>
  void step(double input, uint32_t active) {
    const __m128d* const from = out[kLag - 1];
    __m128d in[kRegs];
    in[0] = _mm_unpacklo_pd(_mm_set_sd(input), from[0]);
    for (int r = 1; r < kRegs; ++r) in[r] = _mm_shuffle_pd(from[r - 1], from[r], 1);
    for (int k = kLag - 1; k > 0; --k) {
      for (int r = 0; r < kRegs; ++r) out[k][r] = out[k - 1][r];
    }
    for (int r = 0; r < kRegs; ++r) {
      // section_step, lane by lane.
      const __m128d t1 = stored_single(_mm_mul_pd(fb1[r], w1[r]));
      const __m128d wn = stored_single(_mm_add_pd(_mm_add_pd(_mm_mul_pd(fb2[r], w2[r]), in[r]), t1));
      __m128d y = stored_single(_mm_mul_pd(b0[r], wn));
      y = stored_single(_mm_add_pd(_mm_mul_pd(b1[r], w1[r]), y));
      y = stored_single(_mm_add_pd(_mm_mul_pd(b2[r], w2[r]), y), last_single[r]);
      out[0][r] = y;
      if constexpr (Masked) {
        const int lo = (active >> (2 * r)) & 1 ? -1 : 0;
        const int hi = (active >> (2 * r + 1)) & 1 ? -1 : 0;
        const __m128d mask = _mm_castsi128_pd(_mm_set_epi32(hi, hi, lo, lo));
        w2[r] = select(mask, w1[r], w2[r]);
        w1[r] = select(mask, wn, w1[r]);
        w[r] = select(mask, wn, w[r]);
      } else {
        w2[r] = w1[r];
        w1[r] = wn;
        w[r] = wn;
      }
    }
  }

  // The latest output of section j as a float.
  float output(int j) const { return lane(last_single[j / 2], j % 2); }
};

// A step at either end of the stretch, where some sections have no sample:
// it runs masked, and records the cascade's chain values as each section
// takes the stretch's last sample.
template <int Sections>
void masked_step(CascadeLanes<Sections>& lanes, CascadeValues<Sections>& c, const double* in, float* out,
                 int32_t count, int32_t t) {
  using Lanes = CascadeLanes<Sections>;
  uint32_t active = 0;
  for (int j = 0; j < Sections; ++j) {
    const int32_t at = t - Lanes::kLag * j;
    if (at >= 0 && at < count) active |= 1u << j;
  }
  const double input = t < count ? in[t] : 0.0;
  if (t < count) c.x[0] = static_cast<float>(input);
  lanes.template step<true>(input, active);
  for (int j = 0; j < Sections; ++j) {
    if (t - Lanes::kLag * j == count - 1) c.x[j + 1] = lanes.output(j);
  }
  const int32_t done = t - Lanes::kDelay;
  if (done >= 0 && done < count) out[done] = lanes.output(Sections - 1);
}

// The cascade over in[0 .. count-1] (the inputs as the first section takes
// them, widened) in the skewed order: out[i] is the last section's output
// for sample i, before truncation. The companion goes along, a step per
// sample (a copy in locals for the loop): its own chain runs while the
// cascade's chains wait.
template <int Sections, class Companion>
void run_in_lanes(CascadeValues<Sections>& c, const double* in, float* out, int32_t count, Companion& companion) {
  using Lanes = CascadeLanes<Sections>;
  Lanes lanes(c);
  const int32_t steps = count + Lanes::kDelay;
  int32_t t = 0;
  for (; t < Lanes::kDelay && t < steps; ++t) masked_step(lanes, c, in, out, count, t);
  Companion local = companion;
  for (; t < count; ++t) {
    local.next();
    lanes.template step<false>(in[t], 0);
    out[t - Lanes::kDelay] = lanes.output(Sections - 1);
  }
  companion = local;
  if (count > Lanes::kDelay) {
    // The last unmasked step took the last sample into section 0.
    c.x[0] = static_cast<float>(in[count - 1]);
    c.x[1] = lanes.output(0);
  }
  for (; t < steps; ++t) masked_step(lanes, c, in, out, count, t);
  lanes.store(c);
}

// in[i] = cascade_input(samples[i]), widened, four at a time.
inline void cascade_inputs(const int32_t* samples, int32_t count, double* in) {
  const __m128 stand_in = _mm_set1_ps(kZeroInputStandIn);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
    const __m128 zero = _mm_castsi128_ps(_mm_cmpeq_epi32(s, _mm_setzero_si128()));
    const __m128 f = _mm_or_ps(_mm_and_ps(zero, stand_in), _mm_andnot_ps(zero, _mm_cvtepi32_ps(s)));
    _mm_storeu_pd(in + i, _mm_cvtps_pd(f));
    _mm_storeu_pd(in + i + 2, _mm_cvtps_pd(_mm_movehl_ps(f, f)));
  }
  for (; i < count; ++i) in[i] = cascade_input(samples[i]);
}

// samples[i] = truncate_toward_zero(out[i]), four at a time: the conversion
// gives 0x80000000 for not-a-number and for values beyond the range, which
// is right for those below it and is replaced for the others.
inline void truncate_outputs(const float* out, int32_t count, int32_t* samples) {
  const __m128 two_pow_31 = _mm_set1_ps(2147483648.0f);
  const __m128i max = _mm_set1_epi32(std::numeric_limits<int32_t>::max());
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 v = _mm_loadu_ps(out + i);
    const __m128i above = _mm_castps_si128(_mm_cmpge_ps(v, two_pow_31));
    const __m128i undefined = _mm_castps_si128(_mm_cmpunord_ps(v, v));
    __m128i r = _mm_cvttps_epi32(v);
    r = _mm_or_si128(_mm_and_si128(above, max), _mm_andnot_si128(above, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i), _mm_andnot_si128(undefined, r));
  }
  for (; i < count; ++i) samples[i] = truncate_toward_zero(out[i]);
}

template <int Sections, class Companion>
void run_in_lanes(PreFilterCascade& cascade, int32_t* samples, int32_t count, CascadeScratch& scratch,
                  Companion& companion) {
  CascadeValues<Sections> c(cascade);
  cascade_inputs(samples, count, scratch.in);
  run_in_lanes<Sections, Companion>(c, scratch.in, scratch.out, count, companion);
  truncate_outputs(scratch.out, count, samples);
  c.store(cascade);
}

// Two or more sections side by side in lanes; with fewer there is nothing to
// run side by side.
template <class Companion>
void run_in_lanes(PreFilterCascade& cascade, int32_t* samples, int32_t count, CascadeScratch& scratch,
                  Companion& companion) {
  switch (prefilter_section_count(cascade)) {
    case 2: return run_in_lanes<2, Companion>(cascade, samples, count, scratch, companion);
    case 3: return run_in_lanes<3, Companion>(cascade, samples, count, scratch, companion);
    case 4: return run_in_lanes<4, Companion>(cascade, samples, count, scratch, companion);
    case 5: return run_in_lanes<5, Companion>(cascade, samples, count, scratch, companion);
    default: return run_in_order(cascade, samples, count, companion);
  }
}

#endif

}  // namespace cascade_detail

// Runs `cascade` over samples[0 .. count-1] in place (1..kCascadeStretchMax
// samples), exactly as prefilter_run would sample by sample, and leaves it as
// the last sample leaves it. `side_by_side` selects the SSE2 lanes where the
// build has them.
template <class Companion>
void prefilter_run_stretch(PreFilterCascade& cascade, int32_t* samples, int32_t count, bool side_by_side,
                           CascadeScratch& scratch, Companion& companion) {
#if VOXKILN_SSE2
  if (side_by_side) return cascade_detail::run_in_lanes(cascade, samples, count, scratch, companion);
#endif
  (void)side_by_side;
  (void)scratch;
  cascade_detail::run_in_order(cascade, samples, count, companion);
}

}  // namespace voxkiln
