/*
 * Turns a list of notes and their data into bank bytes in two passes: a plan made from sizes
 * alone, then the writing. plan_bank sorts a copy of the notes, stops at the first bad one, and
 * gives each played data item an offset after the table. write_bank runs that plan first and
 * copies its error out, so its own loop can index entries and data without checking them again.
 */
#include "pdx/bank_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pdx/bank_format.h"

namespace voxkiln::pdx {

namespace {

std::vector<NoteSource> by_index(std::span<const NoteSource> notes) {
  std::vector<NoteSource> sorted(notes.begin(), notes.end());
  // Sorting puts equal indexes side by side, which lets check_notes find duplicates by looking one
  // note back.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const NoteSource& a, const NoteSource& b) { return a.index < b.index; });
  return sorted;
}

// Sets the plan's error for the first note that cannot be written.
void check_notes(const std::vector<NoteSource>& sorted, std::span<const uint64_t> data_sizes, BankPlan& plan) {
  for (size_t i = 0; i < sorted.size(); ++i) {
    const NoteSource& note = sorted[i];
    // Set before the tests so that a failing note is already named on return; reset to -1 once all
    // have passed.
    plan.error_index = note.index;
    if (note.index < 0 || note.index >= kMaxNotes) {
      plan.error = "note index " + std::to_string(note.index) + " is outside 0.." + std::to_string(kMaxNotes - 1);
    } else if (i > 0 && sorted[i - 1].index == note.index) {
      plan.error = entry_name(note.index) + " is given twice";
    } else if (note.data >= data_sizes.size()) {
      // This bound must be tested before the size is looked up in the next branch.
      plan.error = entry_name(note.index) + " plays data that was not given";
    } else if (data_sizes[note.data] == 0) {
      plan.error = entry_name(note.index) + " plays data of 0 bytes";
    }
    if (!plan.error.empty()) return;
  }
  plan.error_index = -1;
}

}  // namespace

BankPlan plan_bank(std::span<const NoteSource> notes, std::span<const uint64_t> data_sizes) {
  BankPlan plan;
  const std::vector<NoteSource> sorted = by_index(notes);
  check_notes(sorted, data_sizes, plan);
  if (!plan.error.empty()) return plan;

  // -1 stands for no notes. The last sorted note has the highest index, so it decides the table's
  // length.
  plan.banks = banks_for(sorted.empty() ? -1 : sorted.back().index);
  plan.data_offsets.assign(data_sizes.size(), 0);
  std::vector<bool> placed(data_sizes.size(), false);
  uint64_t end = kEntryBytes * kNotesPerBank * static_cast<uint64_t>(plan.banks);
  for (const NoteSource& note : sorted) {
    // A later note with the same data reuses its offset. With 8-byte entries and one bank, notes
    // 2, 5 and 9 playing data 0, 1 and 1 of 100 and 50 bytes give offsets 768 and 868, and a total
    // of 918.
    if (placed[note.data]) continue;
    placed[note.data] = true;
    // `end` is at most the limit here, so once the size alone is known to be
    // within it too, their sum cannot wrap.
    const uint64_t size = data_sizes[note.data];
    if (size > kMaxBankBytes || end + size > kMaxBankBytes) {
      plan.error = "the bank would not fit the format's 32-bit offsets: the data of " + entry_name(note.index) +
                   " (" + std::to_string(size) + " bytes) would end beyond byte " +
                   std::to_string(kMaxBankBytes);
      plan.error_index = note.index;
      plan.data_offsets.clear();
      return plan;
    }
    plan.data_offsets[note.data] = static_cast<uint32_t>(end);
    end += size;
  }
  plan.total_bytes = end;
  return plan;
}

BankBytes write_bank(std::span<const NoteSource> notes, std::span<const std::vector<uint8_t>> data) {
  std::vector<uint64_t> sizes;
  sizes.reserve(data.size());
  for (const auto& item : data) sizes.push_back(item.size());
  const BankPlan plan = plan_bank(notes, sizes);
  BankBytes result;
  if (!plan.error.empty()) {
    result.error = plan.error;
    result.error_index = plan.error_index;
    return result;
  }
  // At most kMaxBankBytes, which a 32-bit size_t holds too.
  static_assert(kMaxBankBytes <= SIZE_MAX);
  // The zero fill is what makes the entry of an unused note read as offset 0, length 0.
  result.bytes.assign(static_cast<size_t>(plan.total_bytes), 0);
  std::vector<bool> copied(data.size(), false);
  // The caller's order does no harm here: offsets come from the plan and no index occurs twice, so
  // the bytes come out the same.
  for (const NoteSource& note : notes) {
    uint8_t* entry = result.bytes.data() + kEntryBytes * static_cast<size_t>(note.index);
    const uint32_t offset = plan.data_offsets[note.data];
    store_be32(entry, offset);
    store_be32(entry + 4, static_cast<uint32_t>(data[note.data].size()));
    if (!copied[note.data]) {
      copied[note.data] = true;
      std::memcpy(result.bytes.data() + offset, data[note.data].data(), data[note.data].size());
    }
  }
  return result;
}

}  // namespace voxkiln::pdx
