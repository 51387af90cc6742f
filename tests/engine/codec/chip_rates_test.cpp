// How a rate the user writes is read: whole hertz, the chip's exact rates
// and their names, and the warning for a rate the chip cannot play.
#include "codec/chip_rates.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Spelling {
  const char* text;
  std::optional<int32_t> hz;
};

TEST(ChipRates, SpellingsOfARate) {
  const Spelling kSpellings[] = {
      // Whole hertz, chip rate or not.
      {"15625", 15625}, {"7813", 7813}, {"8000", 8000}, {"44100", 44100}, {"0", 0},
      // The exact rates, to their hundredths or further, or exactly.
      {"7812.5", 7813}, {"7812.50", 7813}, {"3906.25", 3906}, {"5208.33", 5208}, {"5208.3333", 5208},
      {"10416.67", 10417}, {"10416.666667", 10417}, {"15625.0", 15625}, {"8000.00", 8000},
      // Names, case aside.
      {"15.6k", 15625}, {"10.4K", 10417}, {"7.8k", 7813}, {"5.2k", 5208}, {"3.9k", 3906},
      // A fraction that is no chip rate, or too short to say which.
      {"7812.4", std::nullopt}, {"10416.7", std::nullopt}, {"8000.5", std::nullopt}, {"5208.3", std::nullopt},
      // Not numbers.
      {"", std::nullopt}, {"16000x", std::nullopt}, {"1e4", std::nullopt}, {"-7813", std::nullopt},
      {"+7813", std::nullopt}, {".5", std::nullopt}, {"7813.", std::nullopt}, {"7.8", std::nullopt},
      {"7.8kHz", std::nullopt}, {"99999999999", std::nullopt},
  };
  for (const Spelling& s : kSpellings) {
    EXPECT_EQ(voxkiln::parse_rate(s.text), s.hz) << '"' << s.text << '"';
  }
}

TEST(ChipRates, AnOffChipRateNamesTheFiveAndTheNearest) {
  for (const int32_t rate : voxkiln::kChipRates) EXPECT_EQ(voxkiln::off_chip_rate_problem(rate), "") << rate;
  EXPECT_EQ(voxkiln::off_chip_rate_problem(8000),
            "8000 Hz is not a rate the chip plays (15625, 10417, 7813, 5208 or 3906 Hz); the nearest is 7813 Hz");
  const std::pair<int32_t, int32_t> kNearest[] = {{44100, 15625}, {1000, 3906}, {4500, 3906}, {4600, 5208},
                                                  {9000, 7813}, {12000, 10417}, {7812, 7813}};
  for (const auto& [hz, nearest] : kNearest) EXPECT_EQ(voxkiln::nearest_chip_rate(hz), nearest) << hz;
}

}  // namespace
