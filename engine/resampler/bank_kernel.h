// Filter-bank resampling kernels, indices 3 and 7 (signed 16-bit slots) and
// 11 and 15 (32-bit float slots); the two of each pair are the same kernel.
//
// Instead of interpolating, a run holds the older of the window's two samples
// and passes it, once per output, through a small Chebyshev low-pass that
// runs at the destination rate. The low-pass is one of the state's bank of
// eleven designs (bank_designs.h). When the selected design does not exist
// for the destination rate, the run interpolates linearly between the two
// samples instead.
//
// The kernels follow the converter's kernel contract with span 1: a run
// starts once the window holds two samples, emits every output whose
// position lies below 1.0, subtracts 1.0 from the position and keeps the
// newer sample.
#pragma once

#include <cmath>
#include <cstdint>

#include "resampler/bank_designs.h"
#include "resampler/resampler.h"

namespace voxkiln {

// Entries 0..5 are designed but never selected: a run uses entry 6 or later.
inline constexpr int kBankFirstSelectable = 6;
// bank_select's answer when the run interpolates linearly.
inline constexpr int kNoBankEntry = -1;

// One entry of the bank.
struct BankEntry {
  int32_t min_rate;   // the entry applies to source rates of at least this many Hz
  int32_t edge_rate;  // twice the cut-off (the Chebyshev ripple edge), in Hz
};

// The eleven entries in order of decreasing `min_rate`. Entries 6..10 start
// at the X68000's five MSM6258 rates (15.6, 10.4, 7.8, 5.2, 3.9 kHz) and share
// the 3400 Hz cut-off.
inline constexpr BankEntry kBankEntries[kBankEntryCount] = {
    {48000, 48000}, {44100, 44100}, {32000, 31200}, {24000, 23400}, {22050, 21498}, {16000, 15600},
    {15600, 6800},  {10400, 6800},  {7800, 6800},   {5200, 6800},   {3900, 6800},
};

// Designs every entry for the destination rate `dst_rate` (Hz), with the
// floating-point unit at round-to-nearest and full precision for the design
// and its previous setting restored afterwards. An entry whose `min_rate` is
// not below `dst_rate` gets no sections. Any other entry is a Chebyshev type I
// low-pass with 0.05 dB ripple and its ripple edge at edge_rate / 2, of three
// sections (order 6) if its `min_rate` is 16000 or more, else of one (order
// 2); when that design is refused (the cut-off is not below half of
// `dst_rate`, as for entries 9 and 10 at 5201..6800 and 3901..6800 Hz) the
// entry gets no sections either. A zero, negative or not-a-number rate leaves
// every entry without sections. Does not touch `bank.design_rate`.
void design_bank(BankDesigns& bank, float dst_rate);

// The entry a run at source rate `src_rate` filters with: the first entry
// whose `min_rate` is at most `src_rate`, moved up to entry 6, if that entry
// has sections in `bank`; otherwise kNoBankEntry (a source rate below
// 3900 Hz, or a design that does not exist for the bank's destination rate).
int bank_select(const BankDesigns& bank, int32_t src_rate);

// Layout of ResamplerState::bank_delay: the per-section values w, w1 and w2
// of up to eight sections each, then the chain x of four values (x[0] the
// input, x[j + 1] the output of section j). The kernels use sections 0..2.
inline constexpr int kBankDelayW = 0;
inline constexpr int kBankDelayW1 = 8;
inline constexpr int kBankDelayW2 = 16;
inline constexpr int kBankDelayX = 24;
static_assert(kBankDelayX + kBankMaxSections + 1 == kBankDelayCells);

// Zeroes the chain x[0..3] and w, w1, w2 of sections 0..2; the other cells
// are left as they are. The set-up calls it for the filter-bank indices.
void clear_bank_delay(ResamplerState& state);

// The 16-bit slot of these kernels: `v` rounded to the nearest integer, ties
// to even, of which the low 16 bits are stored (two's complement), with no
// limiting: 32768 stores -32768, 65541 stores 5, -32769 stores 32767. The
// remainder is taken exactly in double, so every finite float wraps correctly
// however large (beyond 2^24 a float is already an integer) and no conversion
// can overflow. NaN and the infinities have no integer value and store 0.
inline int16_t round_and_wrap_to_int16(float v) {
  if (!std::isfinite(v)) return 0;
  const double whole = std::nearbyint(static_cast<double>(v));  // default mode: ties to even
  const double low = std::fmod(whole, 65536.0);                   // exact, within (-65536, 65536)
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(low) & 0xFFFF));
}

// The push operations of the kernel table.
void push_bank_int16(ResamplerState& state, float sample);  // 3, 7
void push_bank_float(ResamplerState& state, float sample);  // 11, 15

}  // namespace voxkiln
