// The drivers and players that play a bank's notes, and what each reads of
// an entry, from their published sources: a note the song plays is only
// right if the driver plays it whole. One table, read by the commands and
// the page alike.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdx/bank_format.h"

namespace voxkiln::pdx {

struct Driver {
  std::string_view name;         // as --driver names it
  std::string_view description;  // for a person: "the standard driver without its 8-channel extension"
  int banks;                     // banks it reads: note + 96 * bank below 96 * banks
  int entries;                   // entries it reads at most
  int length_bits;               // the low bits of a length it keeps (16 or 32)
  uint32_t length_cap;           // the longest length it plays once those are kept; 0 for no cap
  uint32_t linear_pcm_from;      // a length it takes for 16-bit linear PCM from; 0 for none
};

// The standard MDX driver alone keeps a length's low 16 bits, capped at
// 0xFF00, and reads bank 0; with its 8-channel extension resident it reads
// the full length and every bank. The MDX players on PCs and phones read at
// most 16 banks and take an entry of 2 MiB or more for 16-bit linear PCM;
// simple readers take the first 96 entries.
inline constexpr Driver kDrivers[] = {
    {"mxdrv", "the standard driver without its 8-channel extension", 1, kNotesPerBank, 16, 0xFF00, 0},
    {"pcm8", "the standard driver with its 8-channel extension", kMaxBanks, kMaxNotes, 32, 0, 0},
    {"mdxplay", "the MDX players", 16, 16 * kNotesPerBank, 32, 0, uint32_t{2} << 20},
    {"basic", "simple readers", 1, kNotesPerBank, 32, 0, 0},
};

// The most memory an X68000 holds (12 MiB of main memory): no X68000 loads a
// larger bank whole.
inline constexpr uint64_t kMachineMemoryBytes = uint64_t{12} << 20;

const Driver* find_driver(std::string_view name);

// "mxdrv, pcm8, mdxplay, basic": the names --driver takes.
std::string driver_names();

// How a driver plays a note: whether whole, how many of its bytes, and when
// not whole, why, naming the limit crossed.
struct DriverFit {
  const Driver* driver = nullptr;
  bool whole = true;
  bool reads = true;    // the entry is within what the driver reads at all
  uint64_t plays = 0;   // bytes it plays as ADPCM
  std::string why;      // "it keeps a length's low 16 bits, at most 65,280"
};

DriverFit fit_note(const Driver& driver, int index, uint64_t length);

// The fits of a note under every driver of kDrivers, in its order.
std::vector<DriverFit> fit_note(int index, uint64_t length);

// The longest note `driver` plays whole (at any index it reads).
uint64_t longest_whole(const Driver& driver);

// "mxdrv,pcm8,mdxplay,basic": the drivers that play a note whole, "-" for
// none.
std::string whole_in(int index, uint64_t length);

// One line for a note a driver that reads it does not play whole: "bank 0
// note 12: 70,000 bytes; the standard driver without its 8-channel
// extension plays 4,464 of them: it keeps a length's low 16 bits, at most
// 65,280". Limits of several drivers are joined. "" when every driver that
// reads the note plays it whole.
std::string cut_warning(int index, uint64_t length, std::span<const DriverFit> fits);

// "70,000": a count with thousands separated.
std::string with_commas(uint64_t value);

}  // namespace voxkiln::pdx
