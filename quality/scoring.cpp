// The quality study's scorer (scoring.h).
#include "quality/scoring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "models/decoder_model.h"
#include "report/noise_to_mask.h"
#include "report/sub_audio.h"

namespace voxkiln::quality {

namespace {

// A windowed-sinc low-pass (Blackman window) with its cut-off at `cutoff` of
// the sample rate.
std::vector<double> lowpass_taps(double cutoff, int taps) {
  std::vector<double> h(taps);
  // An odd `taps` puts a coefficient exactly at the centre: 511 gives mid 255, with 255 either
  // side. There x is 0 and the sinc would divide zero by zero, so its limit, 2 * cutoff, stands
  // in.
  const int mid = taps / 2;
  double sum = 0;
  for (int i = 0; i < taps; ++i) {
    const double x = i - mid;
    const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * std::numbers::pi * cutoff * x) / (std::numbers::pi * x);
    const double w = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / (taps - 1)) +
                     0.08 * std::cos(4 * std::numbers::pi * i / (taps - 1));
    h[i] = sinc * w;
    sum += h[i];
  }
  // Coefficients summing to 1 pass a constant unchanged, so filtering does not shift the level.
  for (double& v : h) v /= sum;
  return h;
}

// `x` through the zero-phase FIR `h` (centred), zero beyond the ends.
std::vector<double> filtered(const std::vector<double>& x, const std::vector<double>& h) {
  const int mid = static_cast<int>(h.size()) / 2;
  std::vector<double> y(x.size(), 0.0);
  for (size_t n = 0; n < x.size(); ++n) {
    double acc = 0;
    for (size_t k = 0; k < h.size(); ++k) {
      // Signed, because near the start the index falls below 0. With 511 taps, k = 255 reads x[n]
      // itself, which is why the output is not delayed.
      const long i = static_cast<long>(n) + mid - static_cast<long>(k);
      if (i >= 0 && i < static_cast<long>(x.size())) acc += h[k] * x[static_cast<size_t>(i)];
    }
    y[n] = acc;
  }
  return y;
}

// Covers [first, last). The floor on the error keeps a perfect match finite; a silent reference or
// an empty range gives minus infinity.
double snr_db(const std::vector<double>& reference, const std::vector<double>& test, size_t first, size_t last) {
  double power = 0, error = 0;
  for (size_t i = first; i < last; ++i) {
    power += reference[i] * reference[i];
    error += (reference[i] - test[i]) * (reference[i] - test[i]);
  }
  return 10 * std::log10(power / std::max(error, 1e-30));
}

constexpr int kMaxDelay = 64;

}  // namespace

// The decoded stream against the reference after the best delay and gain,
// both without their sub-audio.
Score score(const std::vector<float>& full_reference, const std::vector<int32_t>& full_decoded, double rate) {
  const std::vector<float> reference = report::without_sub_audio(full_reference, rate);
  const std::vector<float> decoded =
      report::without_sub_audio(std::vector<float>(full_decoded.begin(), full_decoded.end()), rate);
  const size_t n = reference.size();
  // The margin keeps i + d inside a decoded stream as long as the reference. 1000 samples are
  // scored over 64 to 936; with 128 or fewer the range is empty.
  const size_t first = kMaxDelay, last = n > 2 * kMaxDelay ? n - kMaxDelay : first;
  std::vector<double> ref(reference.begin(), reference.end());
  const auto at = [&](long i) { return i >= 0 && i < static_cast<long>(decoded.size()) ? double(decoded[i]) : 0.0; };
  double power = 0;
  for (size_t i = first; i < last; ++i) power += ref[i] * ref[i];
  int best_delay = 0;
  double best_error = INFINITY, best_gain = 1;
  for (int d = -kMaxDelay; d <= kMaxDelay; ++d) {
    double cross = 0, energy = 0;
    for (size_t i = first; i < last; ++i) {
      const double s = at(static_cast<long>(i) + d);
      cross += ref[i] * s;
      energy += s * s;
    }
    // Silence at this delay has no gain to fit. If every delay is skipped, delay 0 and gain 1
    // stand.
    if (energy <= 0) continue;
    // What remains after the least-squares gain cross / energy: power 100, cross 40 and energy 20
    // give gain 2 and error 20. Squaring drops the sign, so an inverted stream can win with a
    // negative gain.
    const double error = power - cross * cross / energy;
    if (error < best_error) {
      best_error = error;
      best_delay = d;
      best_gain = cross / energy;
    }
  }
  std::vector<double> aligned(n);
  // The gain scales the decoded side, leaving the errors below in the reference's units.
  for (size_t i = 0; i < n; ++i) aligned[i] = best_gain * at(static_cast<long>(i) + best_delay);
  static const std::vector<double> taps = lowpass_taps(0.24, 511);
  Score s;
  s.whole_db = snr_db(ref, aligned, first, last);
  // The filter reaches 255 samples each way, so 256 more come off each end while the range allows:
  // 320 to 680 of 1000 samples.
  s.in_band_db = snr_db(filtered(ref, taps), filtered(aligned, taps), first + 256, last > first + 512 ? last - 256 : last);
  std::vector<double> error(n);
  for (size_t i = 0; i < n; ++i) error[i] = aligned[i] - ref[i];
  const report::NoiseToMask nmr =
      report::noise_to_mask(ref, error, rate, models::full_scale(models::DecoderModel::kChip), first, last);
  s.nmr_db = nmr.nmr_db;
  s.disturbed_share = nmr.disturbed_share;
  return s;
}

std::vector<int32_t> decode_chip(const std::vector<uint8_t>& bytes) {
  // A fresh state per call, so nothing carries over between streams.
  models::ModelState state;
  std::vector<int32_t> out;
  models::decode_to_accumulators(models::DecoderModel::kChip, bytes, state, out);
  return out;
}

}  // namespace voxkiln::quality
