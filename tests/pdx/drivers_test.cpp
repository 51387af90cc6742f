// The drivers' limits at each edge and one byte past it: which play a note
// whole, how much the others play, and the words that say why.
#include "pdx/drivers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using voxkiln::pdx::fit_note;
using voxkiln::pdx::find_driver;

// One note measured against one driver. index counts entries across banks of 96, so 95 is the last
// note of bank 0, 96 the first of bank 1 and 16 * 96 - 1 the last of bank 15.
struct FitCase {
  const char* name;
  const char* driver;
  int index;
  uint64_t length;
  bool whole;
  uint64_t plays;
  const char* why;  // words of the reason; "" when whole
};

// Without this, googletest prints a failing case as the raw bytes of the struct.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class DriverFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(DriverFitTest, PlaysWholeOrSaysWhichLimitIsCrossed) {
  const FitCase& c = GetParam();
  const voxkiln::pdx::Driver* driver = find_driver(c.driver);
  // An unknown name must end the case here, since the next line dereferences the driver.
  ASSERT_NE(driver, nullptr);
  const voxkiln::pdx::DriverFit fit = fit_note(*driver, c.index, c.length);
  EXPECT_EQ(fit.whole, c.whole);
  EXPECT_EQ(fit.plays, c.plays);
  EXPECT_THAT(fit.why, testing::HasSubstr(c.why));
  // Every text contains the empty string, so the substring check above passes for a whole note
  // whatever its reason says. Only this comparison proves the reason empty.
  if (c.whole) {
    EXPECT_EQ(fit.why, "");
  }
}

// The mxdrv rows separate two limits. 65281 fits in 16 bits, so only the cap cuts it, to 65280.
// 70000 loses its high bits first: 70000 - 65536 = 4464, already under the cap. 65536 has low 16
// bits of zero, so nothing plays.
INSTANTIATE_TEST_SUITE_P(
    Limits, DriverFitTest,
    testing::Values(
        FitCase{"mxdrv_at_its_cap", "mxdrv", 12, 65280, true, 65280, ""},
        FitCase{"mxdrv_a_byte_past_its_cap", "mxdrv", 12, 65281, false, 65280, "at most 65,280"},
        FitCase{"mxdrv_exactly_64_kib_plays_nothing", "mxdrv", 0, 65536, false, 0, "low 16 bits"},
        FitCase{"mxdrv_keeps_the_low_16_bits", "mxdrv", 0, 70000, false, 4464, "it keeps a length's low 16 bits"},
        FitCase{"mxdrv_last_note_of_bank_0", "mxdrv", 95, 10, true, 10, ""},
        FitCase{"mxdrv_reads_bank_0_only", "mxdrv", 96, 10, false, 0, "it reads bank 0 only"},
        FitCase{"pcm8_plays_long_notes_in_any_bank", "pcm8", 8255, 70000, true, 70000, ""},
        FitCase{"mdxplay_below_linear_pcm", "mdxplay", 0, (2u << 20) - 1, true, (2u << 20) - 1, ""},
        FitCase{"mdxplay_takes_2_mib_for_linear_pcm", "mdxplay", 0, 2u << 20, false, 0,
                "2,097,152 bytes or more for 16-bit linear PCM"},
        FitCase{"mdxplay_last_of_16_banks", "mdxplay", 16 * 96 - 1, 10, true, 10, ""},
        FitCase{"mdxplay_reads_16_banks", "mdxplay", 16 * 96, 10, false, 0, "16 banks at most"},
        FitCase{"basic_takes_the_first_96", "basic", 96, 10, false, 0, "the first 96 entries"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DriverWarningTest, NamesTheNoteAndEveryDriverThatReadsButCutsIt) {
  // Without a driver argument, fit_note gives the fits that cut_warning picks from.
  const auto fits = fit_note(12, 70000);
  EXPECT_EQ(voxkiln::pdx::cut_warning(12, 70000, fits),
            "bank 0 note 12: 70,000 bytes; the standard driver without its 8-channel extension plays 4,464 of them: "
            "it keeps a length's low 16 bits, at most 65,280");
  // Out of a driver's reach is no cut note: nothing to warn of for it.
  EXPECT_EQ(voxkiln::pdx::cut_warning(200, 70000, fit_note(200, 70000)), "");
  // These must agree with the edges in the table above: one byte more and the note is no longer
  // whole.
  EXPECT_EQ(voxkiln::pdx::longest_whole(*find_driver("mxdrv")), 65280u);
  EXPECT_EQ(voxkiln::pdx::longest_whole(*find_driver("mdxplay")), (2u << 20) - 1);
}

}  // namespace
