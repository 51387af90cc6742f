// The bank reader on tables made in the tests: what it lists and every
// problem it reports, from whole banks to hostile tables.
#include "pdx/bank_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank_fixture.h"
#include "pdx/bank_format.h"

namespace {

using pdx_test::BankBytes;
using voxkiln::pdx::BankNote;
using voxkiln::pdx::BankProblemKind;
using voxkiln::pdx::BankReading;
using voxkiln::pdx::read_bank;

constexpr uint32_t kTable = voxkiln::pdx::kBankTableBytes;  // 768

struct ExpectedNote {
  int index;
  uint32_t offset;
  uint32_t length;
  bool readable;
  int shares_with;
};

struct ExpectedProblem {
  BankProblemKind kind;
  int index;
};

struct ReaderCase {
  const char* name;
  BankBytes bank;
  int entries;
  std::vector<ExpectedNote> notes;
  std::vector<ExpectedProblem> problems;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

std::vector<ReaderCase> Cases() {
  using K = BankProblemKind;
  return {
      {"empty_bank", BankBytes(96), 96, {}, {}},
      {"three_notes",
       BankBytes(96).entry(0, kTable, 10).entry(36, kTable + 10, 4).entry(95, kTable + 14, 1).data(15),
       96,
       {{0, kTable, 10, true, -1}, {36, kTable + 10, 4, true, -1}, {95, kTable + 14, 1, true, -1}},
       {}},
      {"two_banks",
       BankBytes(192).entry(5, 2 * kTable, 8).entry(101, 2 * kTable + 8, 8).data(16),
       192,
       {{5, 2 * kTable, 8, true, -1}, {101, 2 * kTable + 8, 8, true, -1}},
       {}},
      {"shared_data",
       BankBytes(96).entry(40, kTable, 6).entry(2, kTable, 6).entry(3, kTable, 6).data(6),
       96,
       {{2, kTable, 6, true, -1}, {3, kTable, 6, true, 2}, {40, kTable, 6, true, 2}},
       {}},
      // Cut short: the data would start after the file's end.
      {"truncated_in_table", BankBytes(96).entry(0, kTable, 4).resize(500), 62, {{0, kTable, 4, false, -1}},
       {{K::kTruncated, -1}, {K::kBeyondFile, 0}}},
      {"truncated_without_data", BankBytes(96).resize(100), 12, {}, {{K::kTruncated, -1}}},
      {"empty_file", BankBytes(0), 0, {}, {{K::kTruncated, -1}}},
      {"table_not_whole_entries", BankBytes(96).entry(0, kTable + 4, 4).resize(kTable + 4).data(4), 96,
       {{0, kTable + 4, 4, true, -1}}, {{K::kPartialEntry, -1}}},
      {"table_not_whole_banks", BankBytes(100).entry(0, 800, 4).data(4), 100, {{0, 800, 4, true, -1}},
       {{K::kPartialBank, -1}}},
      {"empty_bank_with_tail", BankBytes(96).resize(kTable + 3), 96, {}, {{K::kPartialEntry, -1}}},
      // The last byte of the second note lies past the end; the first note is
      // still readable.
      {"beyond_file", BankBytes(96).entry(0, kTable, 4).entry(1, kTable + 4, 5).data(8), 96,
       {{0, kTable, 4, true, -1}, {1, kTable + 4, 5, false, -1}}, {{K::kBeyondFile, 1}}},
      // Offset plus length wraps 32 bits: measured in 64.
      {"end_wraps_32_bits", BankBytes(96).entry(0, kTable, 4).entry(1, 0xFFFFFFF0u, 0x20).data(4), 96,
       {{0, kTable, 4, true, -1}, {1, 0xFFFFFFF0u, 0x20, false, -1}}, {{K::kBeyondFile, 1}}},
      {"overlap",
       BankBytes(96).entry(0, kTable, 100).entry(1, kTable + 50, 100).entry(2, kTable + 150, 10).data(160),
       96,
       {{0, kTable, 100, true, -1}, {1, kTable + 50, 100, true, -1}, {2, kTable + 150, 10, true, -1}},
       {{K::kOverlap, 1}}},
      {"contained", BankBytes(96).entry(7, kTable, 100).entry(3, kTable + 10, 20).data(100), 96,
       {{3, kTable + 10, 20, true, -1}, {7, kTable, 100, true, -1}}, {{K::kOverlap, 3}}},
      {"offset_without_length", BankBytes(96).entry(4, kTable, 0).entry(5, kTable, 2).data(2), 96,
       {{5, kTable, 2, true, -1}}, {{K::kOffsetWithoutLength, 4}}},
      // Entry 2 points into the table itself: in bounds, so readable, but
      // it must not end the table early.
      {"data_in_table", BankBytes(96).entry(2, 8, 16).entry(9, kTable, 2).data(2), 96,
       {{2, 8, 16, true, -1}, {9, kTable, 2, true, -1}}, {{K::kDataInTable, 2}}},
      // One entry with every problem an entry can have at once: inside the
      // table, past the end, overlapping.
      {"three_problems_in_one_entry",
       BankBytes(96).entry(0, kTable, 100).entry(1, 8, 5000).entry(2, 4, 10).data(100),
       96,
       {{0, kTable, 100, true, -1}, {1, 8, 5000, false, -1}, {2, 4, 10, true, -1}},
       {{K::kOverlap, 0}, {K::kDataInTable, 1}, {K::kBeyondFile, 1}, {K::kOverlap, 1}, {K::kDataInTable, 2}}},
      {"data_after_largest_table",
       BankBytes(0).resize(voxkiln::pdx::kMaxTableBytes + 16).entry(0, voxkiln::pdx::kMaxTableBytes + 8, 8),
       voxkiln::pdx::kMaxNotes,
       {{0, voxkiln::pdx::kMaxTableBytes + 8, 8, true, -1}},
       {{K::kTableTooLong, -1}}},
      // Not a file cut short: every offset lies past a file longer than any
      // table.
      {"offsets_past_a_long_file",
       BankBytes(voxkiln::pdx::kMaxNotes).entry(0, 0x7FFFFFFFu, 4).resize(voxkiln::pdx::kMaxTableBytes + 100),
       voxkiln::pdx::kMaxNotes,
       {{0, 0x7FFFFFFFu, 4, false, -1}},
       {{K::kTableTooLong, -1}, {K::kBeyondFile, 0}}},
  };
}

class ReaderCaseTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderCaseTest, ListsNotesAndReportsProblems) {
  const ReaderCase& c = GetParam();
  const BankReading reading = read_bank(c.bank.bytes());
  EXPECT_EQ(reading.entries, c.entries);
  EXPECT_EQ(reading.banks, (c.entries + 95) / 96);
  ASSERT_EQ(reading.notes.size(), c.notes.size());
  for (size_t i = 0; i < c.notes.size(); ++i) {
    const BankNote& got = reading.notes[i];
    const ExpectedNote& want = c.notes[i];
    SCOPED_TRACE("note " + std::to_string(want.index));
    EXPECT_EQ(got.index, want.index);
    EXPECT_EQ(got.offset, want.offset);
    EXPECT_EQ(got.length, want.length);
    EXPECT_EQ(got.readable, want.readable);
    EXPECT_EQ(got.shares_with, want.shares_with);
  }
  ASSERT_EQ(reading.problems.size(), c.problems.size());
  for (size_t i = 0; i < c.problems.size(); ++i) {
    EXPECT_EQ(reading.problems[i].kind, c.problems[i].kind) << reading.problems[i].text;
    EXPECT_EQ(reading.problems[i].index, c.problems[i].index) << reading.problems[i].text;
    // Entry problems name their entry.
    if (c.problems[i].index >= 0) {
      EXPECT_THAT(reading.problems[i].text, testing::HasSubstr("(entry " + std::to_string(c.problems[i].index) + ")"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, ReaderCaseTest, testing::ValuesIn(Cases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(BankReaderTest, NoteDataIsTheEntrysBytesAndNothingForUnreadableNotes) {
  const BankBytes bank = BankBytes(96).entry(0, kTable + 2, 3).entry(1, kTable, 9).data(5, 0x40);
  const BankReading reading = read_bank(bank.bytes());
  ASSERT_EQ(reading.notes.size(), 2u);
  const auto data = voxkiln::pdx::note_data(bank.bytes(), reading.notes[0]);
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), (std::vector<uint8_t>{0x42, 0x43, 0x44}));
  EXPECT_FALSE(reading.notes[1].readable);
  EXPECT_TRUE(voxkiln::pdx::note_data(bank.bytes(), reading.notes[1]).empty());
  // A note claimed readable against other bytes is still checked.
  BankNote forged = reading.notes[1];
  forged.readable = true;
  EXPECT_TRUE(voxkiln::pdx::note_data(bank.bytes(), forged).empty());
}

// Every entry of the largest table overlapping every other: one report per
// entry at most, not one per pair.
TEST(BankReaderTest, OverlapsOfAHostileTableAreReportedOncePerEntry) {
  const int entries = voxkiln::pdx::kMaxNotes;
  const uint32_t table = voxkiln::pdx::kMaxTableBytes;
  BankBytes bank(entries);
  for (int i = 0; i < entries; ++i) bank.entry(i, table + static_cast<uint32_t>(i), static_cast<uint32_t>(entries));
  bank.data(2 * entries);
  const BankReading reading = read_bank(bank.bytes());
  EXPECT_EQ(reading.notes.size(), static_cast<size_t>(entries));
  EXPECT_EQ(reading.problems.size(), static_cast<size_t>(entries - 1));
  for (const auto& problem : reading.problems) EXPECT_EQ(problem.kind, BankProblemKind::kOverlap);
}

}  // namespace
