// The ROM layouts at and one past each limit, read back by the test's own
// readers of the published layouts; the map's two languages; hostile ROMs
// and maps read back with a problem named for each fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rom/rom_layout.h"
#include "support/rom_readers.h"

namespace {

using namespace voxkiln;
using chips::Chip;
using rom::RomSample;

// Builds sample ROMs for two chips and reads them back along two paths: the test's own
// rom_readers, and the reading functions of the rom library. Every sample comes from one generator
// whose bytes depend only on size and seed, so equal arguments give identical data that the
// builder may store once, and different seeds give data that cannot be shared. The phrase tests
// check a table of 8-byte entries in front of the data; the block tests check 256-byte blocks
// inside 1 MiB banks, with the addresses passed on as generated source text. Limits are tried at
// the last value that fits and the first that does not.
std::vector<uint8_t> data(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + 7 * i);
  return bytes;
}

TEST(PhraseRom, TableAndDataReadBackByThePublishedLayout) {
  const std::vector<RomSample> samples = {
      {5, "five", data(300, 1)}, {1, "one", data(17, 2)}, {127, "last", data(1, 3)}, {9, "again", data(17, 2)}};
  const rom::RomImage image = rom::build_rom(Chip::kMsm6295, samples);
  ASSERT_EQ(image.error, "");
  const auto phrases = rom_readers::msm6295_phrases(image.bytes);
  ASSERT_EQ(phrases.size(), 4u);
  for (const RomSample& s : samples) EXPECT_EQ(phrases.at(s.number), s.bytes) << s.number;
  // The table's 1024 bytes, then the data once: phrase 9 shares phrase 1's.
  EXPECT_EQ(image.bytes.size(), 1024u + 17 + 300 + 1);
  // Entry n lies at byte 8 * n, so phrase 9 is at 72 and phrase 1 at 8. The six bytes compared are
  // the three-byte start and end.
  EXPECT_EQ(std::vector<uint8_t>(image.bytes.begin() + 8 * 9, image.bytes.begin() + 8 * 9 + 6),
            std::vector<uint8_t>(image.bytes.begin() + 8, image.bytes.begin() + 8 + 6));
  // Phrase 0 is not a usable number, so its entry stays zero.
  EXPECT_EQ(std::vector<uint8_t>(image.bytes.begin(), image.bytes.begin() + 8), std::vector<uint8_t>(8, 0));

  const rom::PhraseTable table = rom::read_phrase_table(image.bytes);
  EXPECT_EQ(table.error, "");
  EXPECT_TRUE(table.problems.empty());
  ASSERT_EQ(table.entries.size(), 4u);
  EXPECT_EQ(table.entries[0].start, 1024u);
}

TEST(PhraseRom, LimitsAndOnePast) {
  // 262144 - 1024 = 261120 bytes.
  const size_t room = 256 * 1024 - 1024;  // the data that fits beside the table
  struct Case {
    const char* what;
    std::vector<RomSample> samples;
    int refused;  // the phrase the error names; -1 when it fits
  };
  // The first case fills the ROM exactly: 261119 + 1 = 261120. The second needs 261121, and the
  // error has to name phrase 2, the one that no longer fits, not the large one before it.
  const Case kCases[] = {
      {"the whole ROM", {{1, "a", data(room - 1, 1)}, {2, "b", data(1, 9)}}, -1},
      {"a byte past it", {{1, "a", data(room - 1, 1)}, {2, "b", data(2, 9)}}, 2},
      {"phrase 127", {{127, "a", data(4, 1)}}, -1},
      {"phrase 128", {{3, "a", data(4, 1)}, {128, "b", data(4, 2)}}, 128},
      {"phrase 0", {{0, "a", data(4, 1)}}, 0},
  };
  for (const Case& c : kCases) {
    const rom::RomImage image = rom::build_rom(Chip::kMsm6295, c.samples);
    if (c.refused < 0) {
      EXPECT_EQ(image.error, "") << c.what;
      EXPECT_LE(image.bytes.size(), 256u * 1024) << c.what;
    } else {
      EXPECT_EQ(image.error_number, c.refused) << c.what;
      EXPECT_NE(image.error.find("phrase " + std::to_string(c.refused)), std::string::npos) << image.error;
    }
  }
  std::vector<RomSample> all;
  // Entry 127 takes bytes 1016 to 1023, the last of the table, so this fills every usable entry.
  // The data is only 127 * 10 bytes, far from the size limit.
  for (int n = 1; n <= 127; ++n) all.push_back({n, "p", data(10, static_cast<uint8_t>(n))});
  EXPECT_EQ(rom::build_rom(Chip::kMsm6295, all).error, "");
  EXPECT_EQ(rom::read_phrase_table(rom::build_rom(Chip::kMsm6295, all).bytes).entries.size(), 127u);
}

TEST(PhraseRom, HostileTablesNameEachFault) {
  std::vector<uint8_t> rom(2048, 0);
  // Writes start and end high byte first, 24 bits each, and leaves the entry's last two bytes
  // zero. Entries never written stay all zero and must count neither as phrases nor as problems,
  // or the totals below would not be 1 and 3.
  const auto entry = [&rom](int n, uint32_t start, uint32_t end) {
    uint8_t* e = rom.data() + 8 * n;
    e[0] = static_cast<uint8_t>(start >> 16), e[1] = static_cast<uint8_t>(start >> 8), e[2] = static_cast<uint8_t>(start);
    e[3] = static_cast<uint8_t>(end >> 16), e[4] = static_cast<uint8_t>(end >> 8), e[5] = static_cast<uint8_t>(end);
  };
  entry(1, 1024, 1100);  // fine
  entry(2, 1500, 1400);  // ends before it starts
  entry(3, 8, 1100);     // starts in the table
  entry(4, 1024, 0xFFFFFF);  // beyond the ROM
  const rom::PhraseTable table = rom::read_phrase_table(rom);
  ASSERT_EQ(table.entries.size(), 1u);
  ASSERT_EQ(table.problems.size(), 3u);
  // Problems come in phrase order, so phrase n is at n - 2. rfind from position 0 gives 0 only
  // when the text starts with the words sought.
  for (int n = 2; n <= 4; ++n) EXPECT_EQ(table.problems[n - 2].rfind("phrase " + std::to_string(n) + ":", 0), 0u);
  // One byte less than the table, then one byte more than the largest ROM: both are errors of the
  // whole ROM, not problems of single entries.
  EXPECT_NE(rom::read_phrase_table(std::vector<uint8_t>(1023, 0)).error, "");
  EXPECT_NE(rom::read_phrase_table(std::vector<uint8_t>(256 * 1024 + 1, 0)).error, "");
}

TEST(BlockRom, PaddedPlacedWithinBanksAndReadBackFromTheMap) {
  const size_t kib = 1024;
  // In order, 600 KiB, 600 KiB and the two 400 KiB samples would take three
  // banks; placed largest first into the fullest bank with room, two.
  const std::vector<RomSample> samples = {{1, "A", data(600 * kib, 1)},
                                          {2, "B", data(600 * kib, 2)},
                                          {3, "C", data(400 * kib + 1, 3)},
                                          {4, "D", data(400 * kib - 5, 4)},
                                          {5, "SAME_AS_A", data(600 * kib, 1)}};
  const rom::RomImage image = rom::build_rom(Chip::kYm2610AdpcmA, samples);
  ASSERT_EQ(image.error, "");
  // Two banks hold the result only if A is stored once: the four distinct samples pad to 2000 KiB
  // and 256 bytes, and another 600 KiB would need a third bank.
  EXPECT_LE(image.bytes.size(), 2 * 1024 * kib);
  const std::string header = rom::c_header(image.entries, "test.rom");
  const rom::BlockMap map = rom::read_block_map(header, image.bytes.size());
  EXPECT_TRUE(map.problems.empty());
  // The map keeps a name for each sample, so there are five entries for four stored pieces of
  // data.
  ASSERT_EQ(map.entries.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    // Entries keep the order of the samples given, whatever order they were placed in; the index i
    // relies on it.
    const rom::RomEntry& e = image.entries[i];
    EXPECT_EQ(e.start % 256, 0u);
    // The end is the address of the last byte, not one past it, so it closes a 256-byte block.
    EXPECT_EQ(e.end % 256, 255u);
    EXPECT_EQ(e.start / (1024 * kib), e.end / (1024 * kib)) << e.name;
    const std::vector<uint8_t> read = rom_readers::adpcma_sample(image.bytes, e.start / 256, e.end / 256);
    const std::vector<uint8_t>& bytes = samples[i].bytes;
    // Sizes round up to whole blocks: C's 409601 bytes become 409856, D's 409595 become 409600.
    // This has to hold before the comparison below, which reads as many bytes from read as the
    // sample has.
    ASSERT_EQ(read.size(), (bytes.size() + 255) / 256 * 256);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.begin())) << e.name;
    // The rest of the last block is filled with 0x80: 255 bytes for C, 5 for D, none for the
    // others.
    for (size_t j = bytes.size(); j < read.size(); ++j) ASSERT_EQ(read[j], 0x80) << e.name;
    EXPECT_EQ(map.entries[i].start, e.start);
    EXPECT_EQ(map.entries[i].end, e.end);
  }
  EXPECT_EQ(image.entries[4].start, image.entries[0].start);  // identical data stored once
  const std::string assembler = rom::assembler_definitions(image.entries, "test.rom");
  EXPECT_NE(assembler.find("ADPCMA_C_START equ $"), std::string::npos) << assembler;
}

TEST(BlockRom, LimitsAndOnePast) {
  const size_t mib = 1024 * 1024;
  EXPECT_EQ(rom::build_rom(Chip::kYm2610AdpcmA, std::vector<RomSample>{{1, "A", data(mib, 1)}}).error, "");
  // A sample may not cross a bank boundary, so one byte over a bank is refused even in an empty
  // ROM. The error carries the sample's number and its name.
  const rom::RomImage over = rom::build_rom(Chip::kYm2610AdpcmA, std::vector<RomSample>{{7, "BIG", data(mib + 1, 1)}});
  EXPECT_EQ(over.error_number, 7);
  EXPECT_NE(over.error.find("BIG"), std::string::npos);
  std::vector<RomSample> full;
  // Sixteen different seeds keep the samples distinct; equal ones would be stored once and leave
  // banks free.
  for (int n = 0; n < 16; ++n) full.push_back({n, "S" + std::to_string(n), data(mib, static_cast<uint8_t>(n))});
  EXPECT_EQ(rom::build_rom(Chip::kYm2610AdpcmA, full).bytes.size(), 16 * mib);
  // A single block is enough to overflow, since all 16 banks are full to the last byte. The
  // refused build hands back no bytes at all.
  full.push_back({16, "ONE_MORE", data(256, 99)});
  const rom::RomImage past = rom::build_rom(Chip::kYm2610AdpcmA, full);
  EXPECT_EQ(past.error_number, 16);
  EXPECT_TRUE(past.bytes.empty());
}

TEST(BlockRom, HostileMapsNameEachFault) {
  const std::string header =
      "#define ADPCMA_FINE_START 0x0000\n#define ADPCMA_FINE_END 0x0001\n"
      "#define ADPCMA_BEYOND_START 0x0000\n#define ADPCMA_BEYOND_END 0x2000\n"
      "#define ADPCMA_CROSS_START 0x0FFF\n#define ADPCMA_CROSS_END 0x1000\n"
      "#define ADPCMA_BACKWARDS_START 0x0002\n#define ADPCMA_BACKWARDS_END 0x0001\n"
      "#define ADPCMA_HALF_START 0x0000\n"
      "#define ADPCMA_HUGE_START 0x123456789\n"
      "#define OTHER_THING 0x1\n";
  // 2 MiB is 8192 blocks, 0x0000 to 0x1FFF, so BEYOND ends one block too far. A bank is 0x1000
  // blocks, so CROSS lies within the ROM but spans the first two banks. HALF has no end, and HUGE
  // does not fit 32 bits.
  const rom::BlockMap map = rom::read_block_map(header, 2 * 1024 * 1024);
  ASSERT_EQ(map.entries.size(), 1u);
  EXPECT_EQ(map.entries[0].name, "FINE");
  // Joined into one text, so the names are found whatever the order or number of the problems.
  const std::string all = [&] {
    std::string text;
    for (const std::string& p : map.problems) text += p + "\n";
    return text;
  }();
  for (const char* named : {"BEYOND", "CROSS", "BACKWARDS", "HALF", "HUGE"}) {
    EXPECT_NE(all.find(named), std::string::npos) << named << "\n" << all;
  }
}

TEST(RomNames, AreIdentifiersOfBothLanguages) {
  EXPECT_EQ(rom::identifier("kick drum-2"), "KICK_DRUM_2");
  // An identifier cannot start with a digit, so an S goes in front; an empty name becomes that S
  // alone.
  EXPECT_EQ(rom::identifier("808"), "S808");
  EXPECT_EQ(rom::identifier(""), "S");
}

}  // namespace
