// Butterworth and Chebyshev type I designs by the bilinear transform.
//
// The analogue prototype's poles are taken in conjugate pairs, each pair
// giving one second-order section; the cut-off is prewarped with tan() so that
// the digital filter's edge lands exactly on the requested frequency. A
// high-pass is the low-pass prototype at sample_rate/2 - cutoff with z
// replaced by -z, which flips the sign of fb1 and b1 and nothing else.
#include <cmath>
#include <numbers>

#include "prefilter/prefilter.h"
#include "math/portable_math.h"

namespace voxkiln {
namespace {

constexpr double kPi = std::numbers::pi;

bool parameters_accepted(const FilterDesign& design, int32_t order, double sample_rate,
                         double cutoff) {
  if (order < kFilterMinOrder || order > kFilterMaxOrder) return false;
  if (design.family != FilterFamily::kButterworth && design.family != FilterFamily::kChebyshev) return false;
  // Written as "not (x > 0)" so that not-a-number fails every test.
  if (!(sample_rate > 0.0)) return false;
  if (!(cutoff > 0.0)) return false;
  if (!(cutoff < sample_rate * 0.5)) return false;
  return true;
}

// Chebyshev: the hyperbolic shift of the Butterworth poles that gives a
// pass-band ripple of `ripple_db`.
double chebyshev_pole_shift(double ripple_db, int32_t order) {
  const double epsilon = portable_sqrt(portable_pow(10.0, ripple_db * 0.1) - 1.0);
  const double q = 1.0 / epsilon;
  return portable_log(q + portable_sqrt(q * q + 1.0)) / order;
}

void compute_sections(FilterDesign& d) {
  const double s = d.sign;
  const int32_t n = d.order;
  const bool chebyshev = d.family == FilterFamily::kChebyshev;
  const double v = chebyshev ? chebyshev_pole_shift(d.ripple_db, n) : 0.0;
  const double prewarped = portable_tan(kPi * d.design_cutoff / d.sample_rate);

  // Pole angles measured from the negative real axis: (2i+1)π/2N for an even
  // order, (2i+2)π/2N for an odd one, whose real pole takes the place of i = -1.
  int32_t m = (n % 2 != 0) ? 2 : 1;
  for (int32_t i = 0; i < n / 2; ++i) {
    const double theta = m * (kPi / 2.0) / n;
    double radius = 1.0;             // pole magnitude
    double damping = portable_cos(theta);  // cosine of the pole angle
    if (chebyshev) {
      const double re = portable_sinh(v) * portable_cos(theta);
      const double im = portable_cosh(v) * portable_sin(theta);
      radius = portable_sqrt(re * re + im * im);
      damping = portable_sinh(v) * portable_cos(theta) / radius;
    }
    const double k = radius * prewarped;
    const double denom = k * k + 2.0 * k * damping + 1.0;
    d.a0[i] = 1.0;
    d.fb1[i] = -2.0 * s * (k * k - 1.0) / denom;
    d.fb2[i] = -(k * k - 2.0 * k * damping + 1.0) / denom;
    d.b0[i] = k * k / denom;
    d.b1[i] = 2.0 * s * d.b0[i];
    d.b2[i] = d.b0[i];
    m += 2;
  }

  // Each section above has unity gain at its pass-band reference; an even
  // Chebyshev must sit -ripple_db below the ripple peak there.
  if (chebyshev && n % 2 == 0) {
    const double g = portable_pow(1.0 / portable_pow(10.0, d.ripple_db * 0.05), 1.0 / (n / 2));
    for (int32_t i = 0; i < n / 2; ++i) {
      d.b0[i] *= g;
      d.b1[i] *= g;
      d.b2[i] *= g;
    }
  }

  if (n % 2 != 0) {
    const int32_t i = n / 2;
    const double k = chebyshev ? portable_sinh(v) * prewarped : prewarped;
    const double denom = k + 1.0;
    d.a0[i] = 1.0;
    d.fb1[i] = -s * (k - 1.0) / denom;
    d.fb2[i] = 0.0;
    d.b0[i] = k / denom;
    d.b1[i] = s * d.b0[i];
    d.b2[i] = 0.0;
  }
}

}  // namespace

void design_filter(FilterDesign& design, int32_t order, double sample_rate, double cutoff) {
  design.valid = 0;
  if (!parameters_accepted(design, order, sample_rate, cutoff)) return;
  design.order = order;
  design.cutoff = cutoff;
  design.sample_rate = sample_rate;
  design.design_cutoff = design.sign < 0.0 ? sample_rate * 0.5 - cutoff : cutoff;
  compute_sections(design);
  design.valid = 1;
}

}  // namespace voxkiln
