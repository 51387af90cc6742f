// The drivers a bank's notes meet (pdx/drivers.h), as pdx build and pdx list
// show them: which play each note whole, a warning for each note a driver
// that reads it cuts, one for a bank no X68000 holds, --driver's choice, and
// the same in JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdx/drivers.h"
#include "report/json_writer.h"

namespace voxkiln::cli {

using pdx::whole_in;

// The per-note warning (pdx::cut_warning), "" for none.
std::string note_warning(int index, uint64_t length);

// "the bank is 18,750,000 bytes, more than ...", "" for a bank an X68000
// holds.
std::string memory_warning(uint64_t bank_bytes);

// --driver's names ("mxdrv,pcm8") as drivers; sets `problem` for a name that
// is none.
std::vector<const pdx::Driver*> parse_drivers(const std::vector<std::string>& names, std::string& problem);

// Why a note does not suit every driver of `drivers`, "" when it does:
// "bank 1 note 5: 70,000 bytes; mxdrv (the standard driver ...) ...".
std::string driver_refusal(int index, uint64_t length, const std::vector<const pdx::Driver*>& drivers);

// The longest note every driver of `drivers` plays whole.
uint64_t longest_for(const std::vector<const pdx::Driver*>& drivers);

// "drivers": an object with each driver's name: {"whole", "plays"}.
void write_driver_fits(report::JsonWriter& json, int index, uint64_t length);

}  // namespace voxkiln::cli
