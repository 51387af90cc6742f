// A basic noise-to-mask ratio: how far an error lies above or below what the
// signal it is heard with masks, band by band, frame by frame.
//
// Frames of about 32 ms (the power of two nearest: 512 samples at 15625 Hz,
// 256 at 7813 Hz), Hann-windowed, half overlapping; in each, the power
// spectra of the signal and of the error, bins above DC summed into bands
// one Bark wide (z = 13 atan(0.00076 f) + 3.5 atan((f / 7500)^2), band
// floor(z)). The signal's band powers are spread across bands by Schroeder's
// function, SF(dz) = 15.81 + 7.5 (dz + 0.474) - 17.5 sqrt(1 + (dz + 0.474)^2)
// dB (dz the masked band less the masker's), and lowered by an offset that
// follows the frame's tonality, O(b) = a (14.5 + b) + (1 - a) 5.5 dB with
// a = min(SFM / -60 dB, 1), SFM the spectral flatness of the signal's power
// spectrum (0 dB for white noise, very negative for a tone). A band's mask is
// at least the absolute threshold of hearing, ATH(f) = 3.64 (f/kHz)^-0.8
// - 6.5 exp(-0.6 (f/kHz - 3.3)^2) + 0.001 (f/kHz)^4 dB SPL at its most
// sensitive bin, for each of its bins, a full-scale sine taken as 96 dB SPL.
// A frame's ratio is the mean over its bands of error power / mask; the
// figure is the mean over frames, in dB; a frame is disturbed when some band's
// error power exceeds its mask. Frames start at the first sample given; a
// last part shorter than a frame is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace voxkiln::report {

struct NoiseToMask {
  double nmr_db = 0;           // the mean over frames of each frame's mean ratio, in dB; NaN for no frame
  double disturbed_share = 0;  // the share of frames where some band's error exceeds its mask, 0 to 1; NaN for no frame
  int64_t frames = 0;
};

class NoiseToMaskFrames;

// The ratio of an error heard with its signal, both given a sample at a
// time, at `rate` and in units where `full_scale` is a full-scale sine's
// amplitude. Only the current frame is held.
class NoiseToMaskMeter {
 public:
  NoiseToMaskMeter(double rate, double full_scale);
  NoiseToMaskMeter(const NoiseToMaskMeter&) = delete;
  NoiseToMaskMeter& operator=(const NoiseToMaskMeter&) = delete;
  ~NoiseToMaskMeter();

  void add(double signal, double error);
  NoiseToMask figures() const;

 private:
  std::unique_ptr<NoiseToMaskFrames> frames_;
};

// The same on whole signals, over samples first..last - 1.
NoiseToMask noise_to_mask(const std::vector<double>& signal, const std::vector<double>& error, double rate,
                          double full_scale, size_t first, size_t last);

}  // namespace voxkiln::report
