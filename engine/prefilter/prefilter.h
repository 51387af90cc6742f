// IIR pre-filters: Butterworth and Chebyshev type I designs by the bilinear
// transform, and the cascades of second-order sections that filter samples.
//
// Coefficients are designed and kept in double precision. Every value a
// section keeps between its steps and between samples is a 32-bit float; the
// arithmetic between those stores is done in double. The resulting bits are
// part of the converter's output, so the stores are spelled out below and must
// not be folded away.
#pragma once

#include <cstdint>
#include <limits>

#include "support/numeric.h"

namespace voxkiln {

// The five coefficients of one second-order section. Its transfer function is
//   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - fb1 z^-1 - fb2 z^-2),
// so fb1 and fb2 are the negated denominator coefficients.
struct BiquadSection {
  double fb1;  // weight of the previous intermediate value
  double fb2;  // weight of the intermediate value two samples back
  double b0;   // feed-forward weight of the current intermediate value
  double b1;   // feed-forward weight of the previous intermediate value
  double b2;   // feed-forward weight of the intermediate value two samples back
};

inline constexpr int32_t kFilterMinOrder = 2;
inline constexpr int32_t kFilterMaxOrder = 40;
inline constexpr int kFilterMaxSections = kFilterMaxOrder / 2;

enum class FilterFamily : int32_t {
  kButterworth = 1,
  kChebyshev = 2,  // type I, equal pass-band ripple
};

inline constexpr double kLowpassSign = 1.0;
inline constexpr double kHighpassSign = -1.0;

// The record a design reads its parameters from and writes its result into.
// The caller sets `sign`, `ripple_db` and `family`; design_filter sets the rest.
struct FilterDesign {
  uint8_t valid;         // 1 after a successful design, 0 after a refusal
  double sign;           // kLowpassSign or kHighpassSign
  double cutoff;         // requested cut-off in Hz
  double sample_rate;    // in Hz
  double design_cutoff;  // low-pass prototype cut-off: cutoff, or sample_rate/2 - cutoff for a high-pass
  double ripple_db;      // pass-band ripple in dB, Chebyshev only
  int32_t order;         // filter order N
  FilterFamily family;
  // Section i at index i: N div 2 second-order sections, then for an odd N
  // one first-order section (fb2 = b2 = 0) at index N div 2.
  double a0[kFilterMaxSections];  // leading denominator coefficient, always 1.0
  double fb1[kFilterMaxSections];
  double fb2[kFilterMaxSections];
  double b0[kFilterMaxSections];
  double b1[kFilterMaxSections];
  double b2[kFilterMaxSections];
};

// Designs a low-pass (design.sign >= 0) or high-pass (design.sign < 0) of
// `order` at `sample_rate` with its cut-off at `cutoff` Hz: for Butterworth the
// -3.01 dB point, for Chebyshev the edge of the ripple band. An even-order
// Chebyshev peaks at 0 dB in its pass band, so its gain at 0 Hz (at half the
// sample rate for a high-pass) is -ripple_db; an odd order has 0 dB there.
//
// Refused, with `valid` = 0 and every other field left as it was, unless
// 2 <= order <= 40, sample_rate > 0, cutoff > 0 and cutoff < sample_rate / 2
// (so not-a-number rates and a cut-off exactly at half the rate are refused),
// and unless `family` is one of the two families.
// `sign` should be +1.0 or -1.0; `ripple_db` must be > 0 for Chebyshev (0 or
// less gives non-finite coefficients).
void design_filter(FilterDesign& design, int32_t order, double sample_rate, double cutoff);

inline constexpr int kCascadeMaxSections = 5;

// One pre-filter cascade of up to five second-order sections with its running
// values. Zero-initialised it holds no design and runs no section.
struct PreFilterCascade {
  int32_t order;  // twice the number of sections run; any value is safe (see prefilter_run)
  float cut;      // relative cut-off, a fraction of the reference frequency
  bool enabled;   // whether the pipeline runs this cascade
  bool designed;  // whether `sections` hold the design of the last design_* call
  BiquadSection sections[kCascadeMaxSections];
  float w[kCascadeMaxSections];   // per section: the current intermediate value
  float w1[kCascadeMaxSections];  // ... and its value one sample back
  float w2[kCascadeMaxSections];  // ... and two samples back
  float x[kCascadeMaxSections + 1];  // x[0] the cascade input, x[j+1] the output of section j
};

// Design the cascade from its `order` and `cut`: order 2 is a Butterworth
// low-pass (high-pass) at 0.3 x reference, whatever `cut`; any other order is
// a Chebyshev type I with 0.005 dB ripple at cut x reference. `sample_rate` is
// the rate the cascade runs at, `reference` a frequency in Hz (the pipeline
// passes half the destination rate).
//
// On success the first order div 2 sections are replaced and `designed` is
// set. When the design is refused (order below 2, more than five sections, a
// cut-off not below half the sample rate, a zero or not-a-number rate or
// reference)
// `designed` is cleared and the cascade then passes its input through
// unchanged. `enabled` and the running values w1, w2 are never touched: a new
// design continues from the values the previous one left.
void design_lowpass(PreFilterCascade& cascade, double sample_rate, double reference);
void design_highpass(PreFilterCascade& cascade, double sample_rate, double reference);

// One sample through one section (direct form II), on caller-owned values:
// `w`, `w1`, `w2` are the section's current intermediate value and its two
// previous ones, updated in place. Returns the section's output. Each line is
// one single-precision store; the coefficients stay in double.
inline float section_step(double fb1, double fb2, double b0, double b1, double b2, float input,
                          float& w, float& w1, float& w2) {
  w = to_single(fb1 * w1);
  w = to_single((fb2 * w2 + input) + w);
  float y = to_single(b0 * w);
  y = to_single(b1 * w1 + y);
  y = to_single(b2 * w2 + y);
  w2 = w1;
  w1 = w;
  return y;
}

inline float section_step(const BiquadSection& s, float input, float& w, float& w1, float& w2) {
  return section_step(s.fb1, s.fb2, s.b0, s.b1, s.b2, input, w, w1, w2);
}

// Stands in for an input of exactly 0, so that a cascade never sees an exact
// zero. A stream of zeros still comes out as 0 once truncated.
inline constexpr float kZeroInputStandIn = 1.0e-7f;

// Number of sections prefilter_run runs: order div 2, none for a negative
// order or a cascade without a design, never more than the five it holds.
inline int prefilter_section_count(const PreFilterCascade& cascade) {
  if (!cascade.designed) return 0;
  const int32_t count = cascade.order / 2;
  if (count <= 0) return 0;
  return count < kCascadeMaxSections ? count : kCascadeMaxSections;
}

// One sample through the cascade: x[0] = s (kZeroInputStandIn for 0), the
// sections in order, and the last output truncated toward zero. With no
// section to run the result is x[0] truncated, i.e. s for any 16-bit s.
inline int32_t prefilter_run(PreFilterCascade& cascade, int32_t s) {
  cascade.x[0] = s == 0 ? kZeroInputStandIn : static_cast<float>(s);
  const int count = prefilter_section_count(cascade);
  for (int j = 0; j < count; ++j) {
    cascade.x[j + 1] = section_step(cascade.sections[j], cascade.x[j], cascade.w[j],
                                    cascade.w1[j], cascade.w2[j]);
  }
  return truncate_toward_zero(cascade.x[count]);
}

}  // namespace voxkiln
