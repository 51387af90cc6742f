/*
 * Judges how much of a note each driver in kDrivers plays, and words the result for listings and
 * warnings. The single-driver fit_note makes the decision; the overload runs it over the table,
 * whole_in names the drivers that pass, and cut_warning explains the failures from fits the caller
 * supplies. longest_whole restates the same length limits as one number and must change along with
 * fit_note.
 */
#include "pdx/drivers.h"

#include <algorithm>

namespace voxkiln::pdx {

const Driver* find_driver(std::string_view name) {
  for (const Driver& driver : kDrivers) {
    if (driver.name == name) return &driver;
  }
  return nullptr;
}

std::string driver_names() {
  std::string names;
  for (const Driver& driver : kDrivers) names += (names.empty() ? "" : ", ") + std::string(driver.name);
  return names;
}

std::string with_commas(uint64_t value) {
  std::string digits = std::to_string(value);
  // Works from the right, so an inserted comma never shifts the positions still to come: 1234567
  // becomes 1234,567, then 1,234,567.
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

DriverFit fit_note(const Driver& driver, int index, uint64_t length) {
  // Starts as a whole fit; the tests below take away from it. The fit keeps a pointer to `driver`,
  // which must outlive it.
  DriverFit fit{&driver, true, true, length, {}};
  if (index >= driver.entries || bank_of(index) >= driver.banks) {
    fit.whole = false;
    fit.reads = false;
    fit.plays = 0;
    fit.why = driver.banks == 1 ? "it reads bank 0 only (the first " + std::to_string(driver.entries) + " entries)"
                                : "it reads " + std::to_string(driver.banks) + " banks at most";
    return fit;
  }
  // `reads` stays true here, so cut_warning still reports the note, as playing none.
  if (driver.linear_pcm_from != 0 && length >= driver.linear_pcm_from) {
    fit.whole = false;
    fit.plays = 0;
    fit.why = "it takes an entry of " + with_commas(driver.linear_pcm_from) + " bytes or more for 16-bit linear PCM";
    return fit;
  }
  // The mask comes before the cap: for 16 bits, 70,000 becomes 4,464, below a cap of 65,280, while
  // 65,300 survives the mask and is capped. 65,536 keeps 0. Shifting by 64 would be undefined,
  // hence the first case.
  uint64_t kept = driver.length_bits >= 64 ? length : length & ((uint64_t{1} << driver.length_bits) - 1);
  if (driver.length_cap != 0) kept = std::min<uint64_t>(kept, driver.length_cap);
  if (kept != length) {
    fit.whole = false;
    fit.plays = kept;
    fit.why = "it keeps a length's low " + std::to_string(driver.length_bits) + " bits" +
              (driver.length_cap != 0 ? ", at most " + with_commas(driver.length_cap) : "");
  }
  return fit;
}

std::vector<DriverFit> fit_note(int index, uint64_t length) {
  std::vector<DriverFit> fits;
  for (const Driver& driver : kDrivers) fits.push_back(fit_note(driver, index, length));
  return fits;
}

std::string whole_in(int index, uint64_t length) {
  std::string names;
  for (const DriverFit& fit : fit_note(index, length)) {
    if (!fit.whole) continue;
    if (!names.empty()) names.push_back(',');
    names.append(fit.driver->name);
  }
  return names.empty() ? std::string("-") : names;
}

uint64_t longest_whole(const Driver& driver) {
  uint64_t longest = driver.length_bits >= 32 ? UINT32_MAX : (uint64_t{1} << driver.length_bits) - 1;
  if (driver.length_cap != 0) longest = std::min<uint64_t>(longest, driver.length_cap);
  // Minus one because a length equal to the threshold is already taken for PCM: 2,097,152 gives
  // 2,097,151.
  if (driver.linear_pcm_from != 0) longest = std::min<uint64_t>(longest, driver.linear_pcm_from - 1);
  return longest;
}

std::string cut_warning(int index, uint64_t length, std::span<const DriverFit> fits) {
  std::string limits;
  for (const DriverFit& fit : fits) {
    // A driver that never reaches the entry is passed over, though whole_in leaves it out as not
    // whole.
    if (fit.whole || !fit.reads) continue;
    limits += (limits.empty() ? "" : "; ") + std::string(fit.driver->description) + " plays " +
              (fit.plays == 0 ? "none" : with_commas(fit.plays)) + " of them: " + fit.why;
  }
  if (limits.empty()) return {};
  return "bank " + std::to_string(bank_of(index)) + " note " + std::to_string(note_of(index)) + ": " +
         with_commas(length) + " bytes; " + limits;
}

}  // namespace voxkiln::pdx
