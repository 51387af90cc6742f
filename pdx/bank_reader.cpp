#include "pdx/bank_reader.h"

#include <algorithm>
#include <limits>

#include "pdx/bank_format.h"

namespace voxkiln::pdx {

namespace {

struct RawEntry {
  uint32_t offset;
  uint32_t length;
};

// Does no bounds check: read_entries calls it only once the end of the entry is known to lie
// within the file.
RawEntry load_entry(std::span<const uint8_t> bytes, int index) {
  const uint8_t* at = bytes.data() + kEntryBytes * static_cast<size_t>(index);
  return {load_be32(at), load_be32(at + 4)};
}

// Widened before adding, because the sum of two 32-bit fields can wrap: offset 4294967295 with
// length 2 ends at 4294967297, where a 32-bit sum would give 1 and pass for data inside the file.
uint64_t data_end(const BankNote& note) { return uint64_t{note.offset} + note.length; }

void add(BankReading& reading, BankProblemKind kind, int index, std::string text, int other = -1) {
  reading.problems.push_back({kind, index, other, std::move(text)});
}

// Reads entries while they lie within the file and before the lowest data
// offset seen so far. Returns that offset, or none when no entry has data
// after itself.
constexpr uint64_t kNoData = std::numeric_limits<uint64_t>::max();

uint64_t read_entries(std::span<const uint8_t> bytes, std::vector<RawEntry>& entries) {
  uint64_t lowest_data = kNoData;
  for (int index = 0; index < kMaxNotes; ++index) {
    const uint64_t entry_end = kEntryBytes * (uint64_t(index) + 1);
    // With the first data at byte 768, entry 95 ends at 768 and is still read, while entry 96
    // would end at 776 and stops the loop, which leaves 96 entries. The bound can drop while
    // reading, so it is tested again for each entry.
    if (entry_end > bytes.size() || entry_end > lowest_data) break;
    const RawEntry entry = load_entry(bytes, index);
    entries.push_back(entry);
    // An entry whose data would start inside the entries read so far cannot
    // mark the table's end: it is reported as pointing into the table.
    if (entry.length > 0 && entry.offset >= entry_end) lowest_data = std::min<uint64_t>(lowest_data, entry.offset);
  }
  return lowest_data;
}

void check_table(BankReading& reading, uint64_t file_bytes, uint64_t lowest_data) {
  const int entries = reading.entries;
  if (lowest_data != kNoData) {
    // No table is longer than 86 banks, whatever the offsets say.
    const uint64_t table_end = std::min<uint64_t>(lowest_data, kMaxTableBytes);
    if (file_bytes < table_end) {
      add(reading, BankProblemKind::kTruncated, -1,
          "the file ends at byte " + std::to_string(file_bytes) +
              ", inside its table (the first data starts at byte " + std::to_string(lowest_data) + ")");
      return;
    }
    if (lowest_data > kMaxTableBytes) {
      add(reading, BankProblemKind::kTableTooLong, -1,
          "the first data starts at byte " + std::to_string(lowest_data) + ", after the largest table (" +
              std::to_string(kMaxBanks) + " banks, " + std::to_string(kMaxTableBytes) +
              " bytes); entries past that are not read");
      return;
    }
  } else if (file_bytes < kBankTableBytes) {
    add(reading, BankProblemKind::kTruncated, -1,
        "the file is " + std::to_string(file_bytes) + " bytes, shorter than the table of one bank (" +
            std::to_string(kBankTableBytes) + " bytes)");
    return;
  }
  const uint64_t table_bytes = lowest_data == kNoData ? std::min<uint64_t>(file_bytes, kMaxTableBytes) : lowest_data;
  if (table_bytes % kEntryBytes != 0) {
    add(reading, BankProblemKind::kPartialEntry, -1,
        "the table is " + std::to_string(table_bytes) + " bytes, not a whole number of " +
            std::to_string(kEntryBytes) + "-byte entries");
  }
  if (entries % kNotesPerBank != 0) {
    add(reading, BankProblemKind::kPartialBank, -1,
        "the table has " + std::to_string(entries) + " entries, not a whole number of banks of " +
            std::to_string(kNotesPerBank));
  }
}

// Marks notes with exactly the same data as sharing it, and reports data that
// overlaps without being the same. Each note is reported once at most, against
// the earlier note whose data reaches furthest, so that a hostile table gives
// as many reports as entries, not their square.
void check_overlaps(BankReading& reading) {
  std::vector<size_t> order(reading.notes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Ordering by offset, then length, puts identical data side by side, and the index as last key
  // makes the lowest index the head of each group, which is what shares_with must name.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const BankNote& x = reading.notes[a];
    const BankNote& y = reading.notes[b];
    if (x.offset != y.offset) return x.offset < y.offset;
    if (x.length != y.length) return x.length < y.length;
    return x.index < y.index;
  });
  const BankNote* group_first = nullptr;
  // The previous note is not enough to compare with: for data at 1000..2000, 1100..1200 and
  // 1500..1600, the third overlaps the first but not the second. These pointers stay valid because
  // the loop adds to the problems, not to the notes.
  const BankNote* furthest = nullptr;
  for (size_t position : order) {
    BankNote& note = reading.notes[position];
    if (group_first != nullptr && group_first->offset == note.offset && group_first->length == note.length) {
      note.shares_with = group_first->index;
      continue;
    }
    group_first = &note;
    // Ends are exclusive, so data that starts exactly where earlier data ends does not overlap it.
    if (furthest != nullptr && note.offset < data_end(*furthest)) {
      add(reading, BankProblemKind::kOverlap, note.index,
          entry_name(note.index) + ": data at bytes " + std::to_string(note.offset) + ".." +
              std::to_string(data_end(note)) + " overlaps the data of " + entry_name(furthest->index) + " (bytes " +
              std::to_string(furthest->offset) + ".." + std::to_string(data_end(*furthest)) + ")",
          furthest->index);
    }
    if (furthest == nullptr || data_end(note) > data_end(*furthest)) furthest = &note;
  }
}

}  // namespace

BankReading read_bank(std::span<const uint8_t> bytes) { return read_bank(bytes, bytes.size()); }

BankReading read_bank(std::span<const uint8_t> head, uint64_t file_bytes) {
  // The entries lie within the first kMaxTableBytes bytes, and only within
  // what head holds of them.
  head = head.first(static_cast<size_t>(std::min<uint64_t>(head.size(), file_bytes)));
  BankReading reading;
  std::vector<RawEntry> entries;
  const uint64_t lowest_data = read_entries(head, entries);
  reading.entries = static_cast<int>(entries.size());
  reading.banks = (reading.entries + kNotesPerBank - 1) / kNotesPerBank;
  check_table(reading, file_bytes, lowest_data);

  const uint64_t table_end = kEntryBytes * entries.size();
  for (int index = 0; index < reading.entries; ++index) {
    const RawEntry entry = entries[static_cast<size_t>(index)];
    if (entry.length == 0) {
      if (entry.offset != 0) {
        add(reading, BankProblemKind::kOffsetWithoutLength, index,
            entry_name(index) + ": offset " + std::to_string(entry.offset) + " but length 0 (an unused note is 0, 0)");
      }
      continue;
    }
    BankNote note{index, entry.offset, entry.length, false, -1};
    if (note.offset < table_end) {
      add(reading, BankProblemKind::kDataInTable, index,
          entry_name(index) + ": data at byte " + std::to_string(note.offset) + " starts inside the table (" +
              std::to_string(table_end) + " bytes)");
    }
    if (data_end(note) > file_bytes) {
      add(reading, BankProblemKind::kBeyondFile, index,
          entry_name(index) + ": data at bytes " + std::to_string(note.offset) + ".." +
              std::to_string(data_end(note)) + " runs past the end of the file (" + std::to_string(file_bytes) +
              " bytes)");
    } else {
      note.readable = true;
    }
    reading.notes.push_back(note);
  }
  check_overlaps(reading);
  std::stable_sort(reading.problems.begin(), reading.problems.end(),
                   [](const BankProblem& a, const BankProblem& b) { return a.index < b.index; });
  return reading;
}

// The end is checked again because the caller may pass a shorter span than the one read, and
// subspan must not be asked for bytes beyond it.
std::span<const uint8_t> note_data(std::span<const uint8_t> bytes, const BankNote& note) {
  if (!note.readable || data_end(note) > bytes.size()) return {};
  return bytes.subspan(note.offset, note.length);
}

}  // namespace voxkiln::pdx
