#include "pdx/bank_identity.h"

#include <algorithm>
#include <string_view>

#include "pdx/bank_format.h"
#include "pdx/list_parser.h"

namespace voxkiln::pdx {

namespace {

constexpr size_t kLookBytes = 4096;

bool has(std::span<const uint8_t> head, size_t at, std::string_view text) {
  return head.size() >= at + text.size() && std::equal(text.begin(), text.end(), head.begin() + at,
                                                       [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

struct Signature {
  size_t at;
  std::string_view bytes;
  size_t also_at;  // a second mark, where there is one
  std::string_view also;
  const char* what;
};

// Sound files first by their container's marks; then the files a bank is
// most often mistaken for.
constexpr Signature kSignatures[] = {
    {0, "RIFF", 8, "WAVE", "a WAVE sound file"},
    {0, "RF64", 8, "WAVE", "a WAVE sound file"},
    {0, "FORM", 8, "AIFF", "an AIFF sound file"},
    {0, "FORM", 8, "AIFC", "an AIFF sound file"},
    {0, "fLaC", 0, "", "a FLAC sound file"},
    {0, "OggS", 0, "", "an Ogg sound file"},
    {0, "ID3", 0, "", "an MP3 sound file"},
    {0, "MThd", 0, "", "a MIDI file"},
    {0, "Vgm ", 0, "", "a VGM file"},
    {0, "PK\x03\x04", 0, "", "a zip archive"},
};

// Text: no control byte but tabs, line ends, form feeds, escapes and the DOS
// end-of-file mark (Shift-JIS and UTF-8 bytes are all 0x80 and above, or
// printable).
bool is_text(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) {
    return b >= 0x20 || b == '\t' || b == '\n' || b == '\r' || b == '\f' || b == '\v' || b == 0x1A || b == 0x1B;
  });
}

// An MDX song opens with its title, ended by CR LF 0x1A, then the bank's
// name ended by NUL: text, then a NUL soon after the mark.
bool is_mdx_song(std::span<const uint8_t> head) {
  static constexpr uint8_t kEnd[] = {'\r', '\n', 0x1A};
  const auto mark = std::search(head.begin(), head.end(), std::begin(kEnd), std::end(kEnd));
  if (mark == head.end() || std::find(head.begin(), mark, uint8_t{0}) != mark) return false;
  const auto name = mark + 3;
  const auto name_end = name + std::min<std::ptrdiff_t>(head.end() - name, 256);
  return std::find(name, name_end, uint8_t{0}) != name_end;
}

bool is_bank_list(std::span<const uint8_t> text) {
  const ParsedList list = parse_list(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), "",
                                     [](const std::string&) { return true; });
  return !list.definitions.empty() && list.definitions.size() >= list.problems.size();
}

}  // namespace

FileIdentity identify_by_contents(std::span<const uint8_t> head) {
  if (head.empty()) return {FileKind::kEmpty, "empty"};
  for (const Signature& signature : kSignatures) {
    if (has(head, signature.at, signature.bytes) && has(head, signature.also_at, signature.also)) {
      const bool sound = std::string_view(signature.what).find("sound") != std::string_view::npos;
      return {sound ? FileKind::kSoundFile : FileKind::kOther, signature.what};
    }
  }
  const std::span<const uint8_t> look = head.first(std::min(head.size(), kLookBytes));
  if (is_mdx_song(look)) return {FileKind::kMdxSong, "an MDX song"};
  // A bank's table holds zero bytes (every offset below 16 MiB starts with
  // one), so text is never a bank.
  if (is_text(look)) {
    return is_bank_list(look) ? FileIdentity{FileKind::kBankList, "a bank list"} : FileIdentity{FileKind::kText, "a text file"};
  }
  return {};
}

FileIdentity identify_bank(std::span<const uint8_t> head, uint64_t file_bytes, const BankReading& reading) {
  if (file_bytes == 0) return {FileKind::kEmpty, "empty"};
  if (FileIdentity by_contents = identify_by_contents(head); by_contents.kind != FileKind::kBank) return by_contents;
  const uint64_t table_end = kEntryBytes * static_cast<uint64_t>(reading.entries);
  if (reading.notes.empty()) {
    const auto table = head.first(static_cast<size_t>(std::min<uint64_t>(head.size(), table_end)));
    if (std::all_of(table.begin(), table.end(), [](uint8_t b) { return b == 0; })) return {};
    return {FileKind::kOther, "not a PDX bank: none of its table's entries has a length, yet they are not all zero"};
  }
  size_t misplaced = 0;
  size_t readable = 0;
  for (const BankNote& note : reading.notes) {
    if (note.offset < table_end || note.offset >= file_bytes) {
      ++misplaced;
    } else if (note.readable) {
      ++readable;
    }
  }
  const std::string used = std::to_string(reading.notes.size());
  if (readable == 0) {
    return {FileKind::kOther, "not a PDX bank: none of its table's " + used + " used entries names data within the file"};
  }
  if (2 * misplaced > reading.notes.size()) {
    return {FileKind::kOther, "not a PDX bank: " + std::to_string(misplaced) + " of its table's " + used +
                                  " used entries start inside the table or past the end of the file"};
  }
  return {};
}

}  // namespace voxkiln::pdx
