/*
 * Lays out sample ROMs for two kinds of chip and reads their directories back. build_rom picks the
 * layout from the chip's row: one path appends data behind a table inside the image, the other
 * packs padded blocks into banks and leaves the addresses to a text map. Both report failure
 * through the image's error fields rather than by throwing. The writers and readers mirror each
 * other: read_phrase_table undoes the table written by build_phrase_rom, and read_block_map parses
 * what c_header prints. Addresses stay in bytes with inclusive ends throughout, and become block
 * numbers only in the map text.
 */
#include "rom/rom_layout.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>

namespace voxkiln::rom {
namespace {

// Both map writers put this before each name and read_block_map drops lines without it, so a
// change here makes existing maps read as empty.
constexpr std::string_view kMapPrefix = "ADPCMA_";

// Big-endian, and without a bounds check of its own: the caller must have made sure that at + 2
// lies inside `bytes`.
uint32_t read24(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} << 16 | uint32_t{bytes[at + 1]} << 8 | bytes[at + 2];
}

// Bits above the low 24 are dropped, so the value must be below 0x1000000; `bytes` must already
// reach past at + 2.
void write24(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value >> 16);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
  bytes[at + 2] = static_cast<uint8_t>(value);
}

// The data as a key of a map, so that identical data is found: a string
// (a map keyed by the vectors themselves trips a false warning of GCC 12).
std::string data_key(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::string phrase_name(int number) { return "phrase " + std::to_string(number); }

// The division rounds down, so the text is exact only for whole KiB: 262144 gives "256 KiB".
std::string kib(int64_t bytes) { return std::to_string(bytes / 1024) + " KiB"; }

RomImage build_phrase_rom(const chips::ChipRow& chip, std::span<const RomSample> samples) {
  RomImage rom;
  const int last = chip.entries - 1;
  const size_t table = static_cast<size_t>(chip.entries) * static_cast<size_t>(chip.entry_bytes);
  // The table is reserved as zeros first, so data starts right behind it, at 128 * 8 = 1024.
  // Phrases without a sample keep a zero entry, which read_phrase_table skips.
  rom.bytes.assign(table, 0);
  std::map<std::string, RomEntry> stored;  // identical data stored once
  std::vector<const RomSample*> ordered;
  for (const RomSample& s : samples) ordered.push_back(&s);
  // Sorting by number makes the image independent of the order of the list, and gives the entries
  // in number order. Pointers are sorted so that the sample data is not copied.
  std::sort(ordered.begin(), ordered.end(), [](const RomSample* a, const RomSample* b) { return a->number < b->number; });
  for (const RomSample* s : ordered) {
    if (s->number < 1 || s->number > last) {
      rom.error = phrase_name(s->number) + ": the " + std::string(chip.name) + " plays phrases 1 to " +
                  std::to_string(last);
      rom.error_number = s->number;
      return rom;
    }
    RomEntry entry{s->number, s->name, 0, 0};
    // Looked up before the capacity check, so a repeat takes no room and can still be added to a
    // full ROM. It gets its own table entry with the first copy's addresses.
    if (const auto same = stored.find(data_key(s->bytes)); same != stored.end()) {
      entry.start = same->second.start;
      entry.end = same->second.end;
    } else {
      const uint64_t end = rom.bytes.size() + s->bytes.size();
      if (end > static_cast<uint64_t>(chip.capacity)) {
        rom.error = phrase_name(s->number) + ": the ROM would take " + std::to_string(end) + " bytes, beyond the " +
                    kib(chip.capacity) + " the " + std::string(chip.name) + " addresses";
        rom.error_number = s->number;
        return rom;
      }
      entry.start = static_cast<uint32_t>(rom.bytes.size());
      // The end is inclusive: 100 bytes at 1024 end at 1123. A sample needs at least one byte, or
      // its end would fall before its start.
      entry.end = static_cast<uint32_t>(end - 1);
      rom.bytes.insert(rom.bytes.end(), s->bytes.begin(), s->bytes.end());
      stored.emplace(data_key(s->bytes), entry);
    }
    // The phrase number itself is the table index, so phrase 3 has its start at byte 24 and its
    // end at byte 27. Gaps in the numbering are harmless.
    const size_t at = static_cast<size_t>(s->number) * static_cast<size_t>(chip.entry_bytes);
    write24(rom.bytes, at, entry.start);
    write24(rom.bytes, at + 3, entry.end);
    rom.entries.push_back(entry);
  }
  return rom;
}

// Best fit, largest first: each sample goes into the bank it leaves the
// least room in, a new bank when none has room. Ties go to the lower
// number, and to the lower bank.
RomImage build_block_rom(const chips::ChipRow& chip, std::span<const RomSample> samples) {
  RomImage rom;
  const uint64_t block = static_cast<uint64_t>(chip.block);
  const uint64_t bank = static_cast<uint64_t>(chip.bank);
  const size_t most_banks = static_cast<size_t>(static_cast<uint64_t>(chip.capacity) / bank);
  struct Placed {
    const RomSample* sample;
    uint64_t padded;
    size_t bank = 0;
    uint64_t offset = 0;
  };
  std::vector<Placed> placed;
  std::map<std::string, size_t> first_with;  // identical data stored once
  // For each sample, the index of the earlier one holding the same data, or SIZE_MAX when it is
  // placed itself.
  std::vector<size_t> shared(samples.size(), SIZE_MAX);
  for (size_t i = 0; i < samples.size(); ++i) {
    const RomSample& s = samples[i];
    if (const auto same = first_with.find(data_key(s.bytes)); same != first_with.end()) {
      shared[i] = same->second;
      continue;
    }
    // Rounds up to whole blocks: with 256-byte blocks, 300 bytes become (300 + 255) / 256 * 256 =
    // 512. Packing whole blocks keeps every offset on a block boundary, which the block addresses
    // of the map rely on.
    const uint64_t padded = (s.bytes.size() + block - 1) / block * block;
    // A sample that fills a bank exactly still passes. Rejecting longer ones here means that a
    // new, empty bank can take whatever reaches the packing loop.
    if (padded > bank) {
      rom.error = s.name + " (sample " + std::to_string(s.number) + "): " + std::to_string(s.bytes.size()) +
                  " bytes, more than the " + kib(static_cast<int64_t>(bank)) + " a sample may span on the " +
                  std::string(chip.name);
      rom.error_number = s.number;
      return rom;
    }
    first_with.emplace(data_key(s.bytes), i);
    placed.push_back({&s, padded});
  }
  std::vector<size_t> order(placed.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices, not `placed` itself. Large samples go first because small ones can still fill
  // the gaps they leave.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (placed[a].padded != placed[b].padded) return placed[a].padded > placed[b].padded;
    return placed[a].sample->number < placed[b].sample->number;
  });
  std::vector<uint64_t> used;  // per bank
  for (const size_t i : order) {
    Placed& p = placed[i];
    std::optional<size_t> best;
    for (size_t b = 0; b < used.size(); ++b) {
      // The fullest bank that still has room wins: with 1024 KiB banks holding 600 and 700 KiB, a
      // 300 KiB sample joins the second and leaves 24 KiB. The strict comparison keeps the lower
      // bank on a tie.
      if (used[b] + p.padded <= bank && (!best || used[b] > used[*best])) best = b;
    }
    if (!best) {
      if (used.size() == most_banks) {
        rom.error = p.sample->name + " (sample " + std::to_string(p.sample->number) + "): the samples need more than the " +
                    kib(chip.capacity) + " the " + std::string(chip.name) + " addresses";
        rom.error_number = p.sample->number;
        return rom;
      }
      best = used.size();
      used.push_back(0);
    }
    p.bank = *best;
    p.offset = used[*best];
    used[*best] += p.padded;
  }
  // Banks before the last count in full, since bank numbers fix their addresses, while the last
  // ends with its data: two 1 MiB banks, the second holding 512 bytes, make 1049088 bytes.
  const uint64_t size = used.empty() ? 0 : bank * (used.size() - 1) + used.back();
  // Filling the image with the padding byte first covers both the tails of blocks and the unused
  // ends of banks; the copies below then overwrite only real data.
  rom.bytes.assign(static_cast<size_t>(size), chip.padding);
  // Keyed by the address of the sample in the caller's span, which the loop below uses again to
  // find the placement of each sample or of its twin.
  std::map<const RomSample*, RomEntry> where;
  for (const Placed& p : placed) {
    const uint64_t start = bank * p.bank + p.offset;
    std::copy(p.sample->bytes.begin(), p.sample->bytes.end(), rom.bytes.begin() + static_cast<std::ptrdiff_t>(start));
    where[p.sample] = {p.sample->number, p.sample->name, static_cast<uint32_t>(start),
                       static_cast<uint32_t>(start + p.padded - 1)};
  }
  for (size_t i = 0; i < samples.size(); ++i) {
    RomEntry entry = where.at(shared[i] == SIZE_MAX ? &samples[i] : &samples[shared[i]]);
    // A repeat takes over only the addresses of its twin; number and name are its own.
    entry.number = samples[i].number;
    entry.name = samples[i].name;
    rom.entries.push_back(entry);
  }
  std::sort(rom.entries.begin(), rom.entries.end(), [](const RomEntry& a, const RomEntry& b) { return a.number < b.number; });
  return rom;
}

}  // namespace

RomImage build_rom(chips::Chip chip, std::span<const RomSample> samples) {
  const chips::ChipRow& row = chips::row(chip);
  switch (row.layout) {
    case chips::Layout::kPhraseTable:
      return build_phrase_rom(row, samples);
    case chips::Layout::kBlocks:
      return build_block_rom(row, samples);
    case chips::Layout::kFiles:
      break;
  }
  RomImage none;
  none.error = "the " + std::string(row.name) + " has no sample ROM";
  return none;
}

PhraseTable read_phrase_table(std::span<const uint8_t> rom) {
  const chips::ChipRow& chip = chips::row(chips::Chip::kMsm6295);
  PhraseTable table;
  const size_t table_bytes = static_cast<size_t>(chip.entries) * static_cast<size_t>(chip.entry_bytes);
  // Checked before the loop, since read24 would otherwise index past the end of a short ROM.
  if (rom.size() < table_bytes) {
    table.error = "holds " + std::to_string(rom.size()) + " bytes, too few for the phrase table's " +
                  std::to_string(table_bytes);
    return table;
  }
  if (rom.size() > static_cast<uint64_t>(chip.capacity)) {
    table.error = "holds " + std::to_string(rom.size()) + " bytes, more than the " + kib(chip.capacity) +
                  " an MSM6295 addresses";
    return table;
  }
  for (int n = 1; n < chip.entries; ++n) {
    const size_t at = static_cast<size_t>(n) * static_cast<size_t>(chip.entry_bytes);
    const uint32_t start = read24(rom, at);
    const uint32_t end = read24(rom, at + 3);
    if (start == 0 && end == 0) continue;
    const std::string name = phrase_name(n);
    // The order of these tests matters: once end >= start is known, an end inside the ROM proves
    // that the start is inside too.
    if (end < start) {
      table.problems.push_back(name + ": ends (" + std::to_string(end) + ") before it starts (" + std::to_string(start) + ")");
    } else if (start < table_bytes) {
      table.problems.push_back(name + ": starts at " + std::to_string(start) + ", inside the phrase table");
    } else if (end >= rom.size()) {
      table.problems.push_back(name + ": ends at " + std::to_string(end) + ", beyond the ROM's " +
                               std::to_string(rom.size()) + " bytes");
    } else {
      table.entries.push_back({n, name, start, end});
    }
  }
  return table;
}

std::string identifier(std::string_view name) {
  std::string id;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // The cast to unsigned char is needed because isalnum is undefined for negative values. Bytes
    // from 0x80 up become '_' one by one, so a two-byte UTF-8 letter gives two.
    id += std::isalnum(u) != 0 && u < 0x80 ? static_cast<char>(std::toupper(u)) : '_';
  }
  // "808 kick" becomes "S808_KICK", and an empty name becomes "S".
  if (id.empty() || std::isdigit(static_cast<unsigned char>(id[0])) != 0) id = "S" + id;
  return id;
}

namespace {

std::string block_text(uint32_t address, uint64_t block, const char* format) {
  char text[32];
  // The division turns the last byte of a block into that block's number: 1023 / 256 gives 3,
  // printed as "0x0003". The cast matches the %X that both callers pass.
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(address / block));
  return text;
}

}  // namespace

std::string c_header(std::span<const RomEntry> entries, const std::string& rom) {
  const uint64_t block = static_cast<uint64_t>(chips::row(chips::Chip::kYm2610AdpcmA).block);
  std::string text = "/* The samples of " + rom +
                     " (YM2610 ADPCM-A): start and end addresses in 256-byte units, both included. */\n";
  for (const RomEntry& e : entries) {
    // The name is printed as it stands, so it must already be an identifier.
    text += "#define " + std::string(kMapPrefix) + e.name + "_START " + block_text(e.start, block, "0x%04X") + "\n";
    text += "#define " + std::string(kMapPrefix) + e.name + "_END " + block_text(e.end, block, "0x%04X") + "\n";
  }
  return text;
}

std::string assembler_definitions(std::span<const RomEntry> entries, const std::string& rom) {
  const uint64_t block = static_cast<uint64_t>(chips::row(chips::Chip::kYm2610AdpcmA).block);
  std::string text = "; The samples of " + rom +
                     " (YM2610 ADPCM-A): start and end addresses in 256-byte units, both included.\n";
  for (const RomEntry& e : entries) {
    text += std::string(kMapPrefix) + e.name + "_START equ " + block_text(e.start, block, "$%04X") + "\n";
    text += std::string(kMapPrefix) + e.name + "_END equ " + block_text(e.end, block, "$%04X") + "\n";
  }
  return text;
}

BlockMap read_block_map(std::string_view header, uint64_t rom_size) {
  const chips::ChipRow& chip = chips::row(chips::Chip::kYm2610AdpcmA);
  const uint64_t block = static_cast<uint64_t>(chip.block);
  BlockMap map;
  std::map<std::string, std::pair<std::optional<uint64_t>, std::optional<uint64_t>>> found;
  std::vector<std::string> order;
  int line_number = 0;
  for (size_t at = 0; at < header.size();) {
    // A last line without a newline makes find return npos; the clamp to the size keeps `at` from
    // wrapping round to 0.
    const size_t end = std::min(header.find('\n', at), header.size());
    const std::string line(header.substr(at, end - at));
    at = end + 1;
    ++line_number;
    char name[128];
    unsigned long long value = 0;
    // The width 127 leaves room for the terminator in `name`. Both fields must match, so a define
    // without a 0x value is skipped.
    if (std::sscanf(line.c_str(), "#define %127s 0x%llx", name, &value) != 2) continue;
    std::string id = name;
    if (id.rfind(kMapPrefix, 0) != 0) continue;
    id = id.substr(kMapPrefix.size());
    // The size tests demand at least one character before the suffix, so a bare "_START" names no
    // sample.
    const bool is_start = id.size() > 6 && id.ends_with("_START");
    const bool is_end = id.size() > 4 && id.ends_with("_END");
    if (!is_start && !is_end) continue;
    id = id.substr(0, id.size() - (is_start ? 6 : 4));
    // With 256-byte blocks this limit also keeps the byte addresses below 0x1000000, well within
    // the uint32_t of an entry.
    if (value > 0xFFFF) {
      map.problems.push_back("line " + std::to_string(line_number) + ": " + name + " is beyond the chip's 16-bit block addresses");
      continue;
    }
    auto& [start, stop] = found[id];
    // Tested before the value is stored, so a name enters `order` once, at its first line, and
    // problems and entries follow the order of the header. A repeated define replaces the earlier
    // value.
    if (!start && !stop) order.push_back(id);
    (is_start ? start : stop) = value;
  }
  for (const std::string& id : order) {
    const auto& [start, stop] = found[id];
    if (!start || !stop) {
      map.problems.push_back(id + ": the map gives its " + (start ? "start" : "end") + " only");
      continue;
    }
    const uint64_t first = *start * block;
    // The end block is included whole: start 2 and end 3 cover bytes 512 to 1023.
    const uint64_t last = *stop * block + block - 1;
    if (*stop < *start) {
      map.problems.push_back(id + ": ends before it starts");
    } else if (last >= rom_size) {
      map.problems.push_back(id + ": ends at byte " + std::to_string(last) + ", beyond the ROM's " + std::to_string(rom_size));
    } else if (first / static_cast<uint64_t>(chip.bank) != last / static_cast<uint64_t>(chip.bank)) {
      map.problems.push_back(id + ": crosses a " + kib(chip.bank) + " boundary, where the chip's address wraps");
    } else {
      // The map text carries no sample numbers, so accepted entries are counted from 0 and
      // rejected ones leave no gap.
      map.entries.push_back({static_cast<int>(map.entries.size()), id, static_cast<uint32_t>(first),
                             static_cast<uint32_t>(last)});
    }
  }
  return map;
}

}  // namespace voxkiln::rom
