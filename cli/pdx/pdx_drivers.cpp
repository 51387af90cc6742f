/*
 * Puts what pdx::fit_note finds for a note into the words and JSON that the bank commands show. No
 * state is kept between calls. The drivers that parse_drivers returns are meant for driver_refusal
 * and longest_for, where an empty list sets no limit: the first then gives no refusal, the second
 * its starting value.
 */
#include "cli/pdx/pdx_drivers.h"

#include <algorithm>

namespace voxkiln::cli {

std::string note_warning(int index, uint64_t length) {
  return pdx::cut_warning(index, length, pdx::fit_note(index, length));
}

std::string memory_warning(uint64_t bank_bytes) {
  if (bank_bytes <= pdx::kMachineMemoryBytes) return {};
  return "the bank is " + pdx::with_commas(bank_bytes) + " bytes, more than the " +
         pdx::with_commas(pdx::kMachineMemoryBytes) + " bytes (12 MiB) of the largest X68000's memory: no X68000 "
         "holds it whole";
}

std::vector<const pdx::Driver*> parse_drivers(const std::vector<std::string>& names, std::string& problem) {
  std::vector<const pdx::Driver*> drivers;
  for (const std::string& name : names) {
    const pdx::Driver* driver = pdx::find_driver(name);
    if (driver == nullptr) {
      problem = "--driver: no driver " + name + " (drivers: " + pdx::driver_names() + ")";
      // The first unknown name ends the search. An empty result alone is no sign of failure, since
      // an empty list of names gives one too; `problem` tells them apart and is left untouched on
      // success.
      return {};
    }
    // A driver named twice is kept once, so that a refusal does not tell its limit twice.
    if (std::find(drivers.begin(), drivers.end(), driver) == drivers.end()) drivers.push_back(driver);
  }
  return drivers;
}

std::string driver_refusal(int index, uint64_t length, const std::vector<const pdx::Driver*>& drivers) {
  std::string limits;
  bool cut = false;  // a driver that reads the note does not play it whole
  for (const pdx::Driver* driver : drivers) {
    const pdx::DriverFit fit = pdx::fit_note(*driver, index, length);
    if (fit.whole) continue;
    cut = cut || fit.reads;
    limits += (limits.empty() ? "" : "; ") + std::string(driver->name) + " (" + std::string(driver->description) +
              ") " +
              (fit.reads ? "plays " + (fit.plays == 0 ? std::string("none") : pdx::with_commas(fit.plays)) +
                               " of them: " + fit.why
                         : "does not read it: " + fit.why);
  }
  if (limits.empty()) return {};
  // The byte count is given only when some driver reads the note, because "plays N of them" refers
  // back to it.
  return "bank " + std::to_string(pdx::bank_of(index)) + " note " + std::to_string(pdx::note_of(index)) + ": " +
         (cut ? pdx::with_commas(length) + " bytes; " : "") + limits;
}

uint64_t longest_for(const std::vector<const pdx::Driver*>& drivers) {
  // The largest 32-bit length, which is also the answer when no drivers are given.
  uint64_t longest = UINT32_MAX;
  for (const pdx::Driver* driver : drivers) longest = std::min(longest, pdx::longest_whole(*driver));
  return longest;
}

void write_driver_fits(report::JsonWriter& json, int index, uint64_t length) {
  json.key("drivers");
  json.begin_object();
  for (const pdx::DriverFit& fit : pdx::fit_note(index, length)) {
    json.key(std::string(fit.driver->name));
    json.begin_object();
    json.key("whole");
    json.boolean(fit.whole);
    json.key("plays");
    json.integer(static_cast<int64_t>(fit.plays));
    json.end_object();
  }
  json.end_object();
}

}  // namespace voxkiln::cli
