// The two pre-filter designs: a cascade's order and cut turned into a
// FilterDesign, and the resulting sections copied into the cascade.
#include "prefilter/prefilter.h"

namespace voxkiln {
namespace {

// A single section is a Butterworth at a fixed fraction of the reference; more
// sections make a steep Chebyshev whose edge the cascade's cut places.
constexpr int32_t kButterworthOrder = 2;
constexpr double kButterworthFraction = 0.3;
constexpr double kChebyshevRippleDb = 0.005;

void design_cascade(PreFilterCascade& cascade, double sign, double sample_rate, double reference) {
  FilterDesign design{};
  design.sign = sign;
  double cutoff;
  if (cascade.order == kButterworthOrder) {
    design.family = FilterFamily::kButterworth;
    cutoff = kButterworthFraction * reference;
  } else {
    design.family = FilterFamily::kChebyshev;
    design.ripple_db = kChebyshevRippleDb;
    cutoff = static_cast<double>(cascade.cut) * reference;
  }

  // The cascade holds five sections; a longer design cannot be held whole.
  const bool fits = cascade.order / 2 <= kCascadeMaxSections;
  if (fits) design_filter(design, cascade.order, sample_rate, cutoff);
  cascade.designed = fits && design.valid == 1;
  if (!cascade.designed) return;

  for (int32_t j = 0; j < cascade.order / 2; ++j) {
    cascade.sections[j] = BiquadSection{design.fb1[j], design.fb2[j], design.b0[j],
                                        design.b1[j], design.b2[j]};
  }
}

}  // namespace

void design_lowpass(PreFilterCascade& cascade, double sample_rate, double reference) {
  design_cascade(cascade, kLowpassSign, sample_rate, reference);
}

void design_highpass(PreFilterCascade& cascade, double sample_rate, double reference) {
  design_cascade(cascade, kHighpassSign, sample_rate, reference);
}

}  // namespace voxkiln
