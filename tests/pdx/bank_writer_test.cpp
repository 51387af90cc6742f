// The bank writer: the layout it gives (table, shared data once, whole banks)
// read back by the reader, and every refusal, the 32-bit limit included.
#include "pdx/bank_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>
#include <ostream>

#include "bank_fixture.h"
#include "pdx/bank_format.h"
#include "pdx/bank_reader.h"

namespace {

using pdx_test::BankBytes;
using pdx_test::Bytes;
using voxkiln::pdx::NoteSource;
using voxkiln::pdx::plan_bank;
using voxkiln::pdx::write_bank;

constexpr uint32_t kTable = voxkiln::pdx::kBankTableBytes;

// Data laid out in the order of the lowest note playing it, each piece once,
// whatever order the notes come in.
TEST(BankWriterTest, WritesTheTableThenEachDataOnceInNoteOrder) {
  const std::vector<Bytes> data = {{1, 2, 3}, {9}, {7, 7}};
  const std::vector<NoteSource> notes = {{40, 0}, {5, 1}, {7, 0}};  // data 2 is played by no note
  const auto bank = write_bank(notes, data);
  ASSERT_EQ(bank.error, "");
  Bytes want = BankBytes(96).entry(5, kTable, 1).entry(7, kTable + 1, 3).entry(40, kTable + 1, 3).bytes();
  want.insert(want.end(), {9, 1, 2, 3});
  EXPECT_EQ(bank.bytes, want);
}

struct BanksCase {
  const char* name;
  std::vector<NoteSource> notes;
  int banks;
};

// Printed as its name in test lists and failures.
inline void PrintTo(const BanksCase& c, std::ostream* os) { *os << c.name; }

class BanksTest : public testing::TestWithParam<BanksCase> {};

// As many whole banks as the highest note needs, read back without a problem,
// each note playing its own data.
TEST_P(BanksTest, WholeBanksForTheHighestNoteReadBackCleanly) {
  const BanksCase& c = GetParam();
  std::vector<Bytes> data;
  for (size_t i = 0; i < c.notes.size(); ++i) data.push_back(Bytes(i + 1, static_cast<uint8_t>(0x10 + i)));
  const auto bank = write_bank(c.notes, data);
  ASSERT_EQ(bank.error, "");
  const auto reading = voxkiln::pdx::read_bank(bank.bytes);
  EXPECT_EQ(reading.banks, c.banks);
  EXPECT_EQ(reading.entries, 96 * c.banks);
  EXPECT_THAT(reading.problems, testing::IsEmpty());
  ASSERT_EQ(reading.notes.size(), c.notes.size());
  for (const auto& note : reading.notes) {
    size_t i = 0;
    while (c.notes[i].index != note.index) ++i;
    const auto played = voxkiln::pdx::note_data(bank.bytes, note);
    EXPECT_EQ(Bytes(played.begin(), played.end()), data[c.notes[i].data]) << "note " << note.index;
  }
}

INSTANTIATE_TEST_SUITE_P(Notes, BanksTest,
                         testing::Values(BanksCase{"no_notes", {}, 1}, BanksCase{"note_95", {{95, 0}, {0, 1}}, 1},
                                         BanksCase{"note_96", {{96, 0}}, 2},
                                         BanksCase{"note_8255", {{8255, 0}, {3, 1}, {4000, 2}}, 86}),
                         [](const auto& test) { return std::string(test.param.name); });

struct RefusalCase {
  const char* name;
  std::vector<NoteSource> notes;
  std::vector<uint64_t> sizes;
  const char* says;
  int index;  // the note refused
};

// Printed as its name in test lists and failures.
inline void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PlanRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(PlanRefusalTest, RefusesAndSaysWhy) {
  const RefusalCase& c = GetParam();
  const auto plan = plan_bank(c.notes, c.sizes);
  EXPECT_THAT(plan.error, testing::HasSubstr(c.says));
  EXPECT_EQ(plan.error_index, c.index);
}

constexpr uint64_t kLimit = UINT32_MAX;

INSTANTIATE_TEST_SUITE_P(
    Notes, PlanRefusalTest,
    testing::Values(RefusalCase{"negative_index", {{-1, 0}}, {1}, "outside 0..8255", -1},
                    RefusalCase{"index_8256", {{8256, 0}}, {1}, "outside 0..8255", 8256},
                    RefusalCase{"twice", {{3, 0}, {3, 1}}, {1, 1}, "(entry 3) is given twice", 3},
                    RefusalCase{"missing_data", {{3, 2}}, {1, 1}, "not given", 3},
                    RefusalCase{"empty_data", {{4, 0}, {3, 1}}, {1, 0}, "0 bytes", 3},
                    // One byte past the last 32-bit offset, alone and summed.
                    RefusalCase{"one_byte_too_many", {{0, 0}}, {kLimit - kTable + 1}, "32-bit", 0},
                    RefusalCase{"sum_too_large", {{0, 0}, {1, 1}}, {3u << 30, 3u << 30}, "(entry 1)", 1},
                    // A size that would wrap a 64-bit sum.
                    RefusalCase{"size_wraps", {{0, 0}, {1, 1}}, {16, UINT64_MAX - 100}, "32-bit", 1}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(BankWriterTest, ABankUpToTheLastThirtyTwoBitByteIsPlanned) {
  const std::vector<NoteSource> notes = {{0, 0}, {1, 1}};
  const auto plan = plan_bank(notes, std::vector<uint64_t>{kLimit - kTable - 1, 1});
  ASSERT_EQ(plan.error, "");
  EXPECT_EQ(plan.total_bytes, kLimit);
  EXPECT_EQ(plan.data_offsets[1], kLimit - 1);
}

}  // namespace
