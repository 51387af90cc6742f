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
// error power exceeds its mask.
#pragma once

#include <cstddef>
#include <vector>

namespace voxkiln::quality {

struct NoiseToMask {
  double nmr_db = 0;           // the mean over frames of each frame's mean ratio, in dB
  double disturbed_share = 0;  // the share of frames where some band's error exceeds its mask, 0 to 1
};

// `error` heard with `signal`, both at `rate` and in units where `full_scale`
// is a full-scale sine's amplitude, over samples first..last - 1.
NoiseToMask noise_to_mask(const std::vector<double>& signal, const std::vector<double>& error, double rate,
                          double full_scale, size_t first, size_t last);

}  // namespace voxkiln::quality
