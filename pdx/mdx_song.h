// Reads an MDX song for what its bank must hold: the header (title, the
// bank's name, 9 or 16 tracks) and a walk of every ADPCM track that gathers
// each (bank, note) played with the rates and pans it is played at.
//
// The header is the title (Shift-JIS) ended by CR LF 0x1A, the bank's file
// name ended by NUL (empty: no bank), then big-endian words relative to the
// byte after that NUL: the voice data's offset and the tracks' offsets. The
// header holds 16 track offsets when the first track starts after them (the
// 8-channel driver's songs, whose tracks 9 to 16 play ADPCM), else 9 (the
// ninth plays ADPCM).
//
// The walk follows the command set's parameter lengths. A repeat is walked
// at most twice, which meets every state its body can start in (the state a
// body leaves is the same after each pass); a loop back (the song's end
// repeating) is walked once more; a track's walk stops after a bounded
// number of commands, so a hostile song costs bounded time. Bytes in, facts
// out: the file system stays with the callers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace voxkiln::pdx {

// The ADPCM rate an MDX track selects (0xED F): F0..F4 the chip's rates;
// F5 and F6 16-bit and 8-bit linear PCM on the 8-channel driver.
inline constexpr int kMdxRateCount = 7;
// Hz of F0..F4; 0 for the linear-PCM kinds.
inline constexpr int32_t kMdxRates[kMdxRateCount] = {3906, 5208, 7813, 10417, 15625, 0, 0};
inline constexpr int kMdxDefaultRate = 4;  // F4, 15625 Hz, until a track sets one
inline constexpr int kMdxDefaultPan = 3;   // both sides

// "F4 15625 Hz", "F5 16-bit linear PCM" (f in 0..6).
std::string mdx_rate_name(int f);
// "off", "left", "right", "centre".
std::string mdx_pan_name(int pan);

struct PlayedNote {
  int index = 0;        // 96 * bank + note
  uint8_t rates = 0;    // bit F set for each rate F it is played at
  uint8_t pans = 0;     // bit p set for each pan p (0..3)
  int first_track = 0;  // 1-based: the first track that plays it
};

struct MdxSong {
  std::string title;      // as its bytes are (Shift-JIS)
  std::string bank_name;  // as its bytes are; empty for none
  int tracks = 0;         // 9 or 16
  std::vector<PlayedNote> played;  // by index
  // Why the song needs the 8-channel driver (16 tracks, F5 or F6, a note in
  // a bank above 0); empty when the standard driver plays it.
  std::vector<std::string> needs_pcm8;
  std::string error;  // what is wrong with the song; the rest is then not to be used
};

MdxSong read_mdx(std::span<const uint8_t> bytes);

}  // namespace voxkiln::pdx
