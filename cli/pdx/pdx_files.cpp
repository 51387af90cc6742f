/*
 * Reads banks, lists and folder listings for the pdx commands, and does the path work that names
 * their outputs. A bank is read in one pass from one descriptor, so that a pipe works as well as a
 * file: first the table, then as much data as the table calls for, and for a pipe the rest only to
 * count it. A bank that cannot be read or is too large ends in a soundio::FileError. Paths travel
 * as UTF-8 strings and become filesystem paths only inside each function.
 */
#include "cli/pdx/pdx_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <span>

#include "pdx/bank_format.h"
#include "pdx/bank_identity.h"
#include "pdx/bank_reader.h"
#include "soundio/byte_reader.h"
#include "soundio/file_kind.h"
#include "soundio/posix_file.h"
#include "soundio/soundio_error.h"
#include "soundio/system.h"
#include "soundio/utf8_path.h"

namespace voxkiln::cli {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMaxBank = pdx::kMaxBankBytes;
// 1 MiB: how far the buffer may grow ahead of the data that has really come.
constexpr size_t kReadPiece = size_t{1} << 20;

[[noreturn]] void too_large(const std::string& path) {
  throw soundio::FileError(path, "too large for a PDX bank: more than " + std::to_string(kMaxBank) +
                                     " bytes, beyond its 32-bit offsets");
}

// Reads up to size bytes into `into`; fewer only at the end of the file.
size_t read_up_to(const std::string& path, int fd, uint8_t* into, size_t size) {
  size_t done = 0;
  // A pipe may hand over less than was asked, so reading goes on until the buffer is full or the
  // input ends. Callers rely on this: a short count means the end.
  while (done < size) {
    const int64_t got = soundio::read_some(fd, into + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw soundio::FileError(path, "cannot read the bank: " + soundio::system_reason(errno));
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

// The furthest end of data any 8-byte entry of head names: a bound on what
// a table read from a stream of unknown length may ask for.
uint64_t furthest_named(std::span<const uint8_t> head) {
  uint64_t furthest = head.size();
  for (size_t at = 0; at + pdx::kEntryBytes <= head.size(); at += pdx::kEntryBytes) {
    const uint32_t length = pdx::load_be32(head.data() + at + 4);
    // Added in 64 bits, so that a large offset plus a length cannot wrap round to a small end.
    // Offset 5,000 with length 200 gives 5,200.
    if (length > 0) furthest = std::max<uint64_t>(furthest, uint64_t{pdx::load_be32(head.data() + at)} + length);
  }
  return std::min(furthest, kMaxBank);
}

}  // namespace

BankFile read_pdx_bank(const std::string& path, bool with_data) {
  const soundio::FileDescriptor fd = soundio::open_for_reading(path);
  struct stat status {};
  // A failed fstat counts as a stream: the size is then found by reading.
  const bool regular = fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode);
  if (regular && static_cast<uint64_t>(status.st_size) > kMaxBank) too_large(path);

  BankFile file;
  file.bytes.resize(pdx::kMaxTableBytes);
  file.bytes.resize(read_up_to(path, fd.get(), file.bytes.data(), file.bytes.size()));
  uint64_t keep = file.bytes.size();
  // Fewer bytes than the largest table mean that the input has ended, so everything is already
  // held.
  if (with_data && file.bytes.size() == pdx::kMaxTableBytes) {
    // A regular file's readable notes are known from its length; a stream's
    // table is taken at its word.
    // A file that is no bank keeps only its first bytes, for the message
    // that names what it is.
    keep = regular || pdx::identify_by_contents(file.bytes).kind != pdx::FileKind::kBank
               ? 0
               : furthest_named(file.bytes);
    if (regular) {
      const uint64_t size = static_cast<uint64_t>(status.st_size);
      // Given the table's bytes but the whole file's size, so that notes are judged against data
      // not yet read.
      const pdx::BankReading reading = pdx::read_bank(file.bytes, size);
      if (pdx::identify_bank(file.bytes, size, reading).kind == pdx::FileKind::kBank) {
        for (const pdx::BankNote& note : reading.notes) {
          // Data past the last readable note is not loaded; a damaged entry cannot raise the
          // amount.
          if (note.readable) keep = std::max<uint64_t>(keep, uint64_t{note.offset} + note.length);
        }
      }
    }
    // The table's bytes are already held, so a keep of 0 becomes their count and the loop below
    // does not run.
    keep = std::max<uint64_t>(keep, file.bytes.size());
    // In pieces: what a stream's table claims is not allocated before it comes.
    while (file.bytes.size() < keep) {
      const size_t had = file.bytes.size();
      const size_t want = static_cast<size_t>(std::min<uint64_t>(kReadPiece, keep - had));
      file.bytes.resize(had + want);
      const size_t got = read_up_to(path, fd.get(), file.bytes.data() + had, want);
      file.bytes.resize(had + got);
      // The input ended before the data its table names. The bytes stay shorter than keep, which
      // also tells the code below that nothing is left to count.
      if (got < want) break;
    }
  }
  file.size = file.bytes.size();
  if (regular) {
    file.size = static_cast<uint64_t>(status.st_size);
  } else if (file.bytes.size() == keep) {
    // The rest of a stream is counted, not kept.
    std::vector<uint8_t> piece(kReadPiece);
    // The limit is tested after each piece, so an endless stream is refused once it passes the
    // limit instead of being read forever.
    for (size_t got; (got = read_up_to(path, fd.get(), piece.data(), piece.size())) > 0;) {
      file.size += got;
      if (file.size > kMaxBank) too_large(path);
    }
  }
  return file;
}

pdx::FolderNames folder_names_reader() {
  // Held by pointer, so that copies of the returned function share one cache and a folder is
  // listed once, however many names are looked up in it.
  auto read = std::make_shared<std::map<std::string, std::vector<pdx::FolderName>>>();
  return [read](const std::string& folder) {
    const auto known = read->find(folder);
    if (known != read->end()) return known->second;
    // Entered before the folder is read: one that cannot be opened is remembered as empty, and one
    // that fails partway keeps the names found so far.
    std::vector<pdx::FolderName>& names = (*read)[folder];
    std::error_code error;
    for (fs::directory_iterator entry(soundio::utf8_path(folder.empty() ? "." : folder), error), end; !error && entry != end;
         entry.increment(error)) {
      std::string name = soundio::utf8_name(entry->path().filename());
      std::string text = name;
      if (!is_utf8(name)) {
        try {
          text = list_text_as_utf8(name, ListEncoding::kShiftJis, name);
        } catch (const soundio::FileError&) {
          // Neither UTF-8 nor Shift-JIS: matched by its bytes alone.
        }
      }
      names.push_back({std::move(name), std::move(text)});
    }
    // Directory order is unspecified; sorting by the names' bytes gives the same order on each
    // run.
    std::sort(names.begin(), names.end(),
              [](const pdx::FolderName& a, const pdx::FolderName& b) { return a.name < b.name; });
    return names;
  };
}

std::string read_pdx_list(const std::string& path, ListEncoding encoding) {
  const std::vector<uint8_t> bytes = soundio::read_bytes(path, kMaxPdxListBytes, "a PDX list");
  return list_text_as_utf8(std::string(bytes.begin(), bytes.end()), encoding, path);
}

std::string pdx_command_hint(const std::string& path) {
  const std::string extension = soundio::lower_extension(path);
  if (extension == ".pdx") {
    return "a .pdx is a PDX bank: `voxkiln pdx list` shows its notes, `voxkiln pdx extract` writes them out";
  }
  if (extension == ".pdl") return "a .pdl is a bank list: `voxkiln pdx build` makes its bank";
  return {};
}

// Gives "" for a bare file name, which in_folder takes as no folder, so the two fit together.
std::string folder_of(const std::string& path) { return soundio::utf8_name(soundio::utf8_path(path).parent_path()); }

// Only the last extension goes: "songs/drums.v2.pdx" gives "drums.v2".
std::string stem_of(const std::string& path) { return soundio::utf8_name(soundio::utf8_path(path).stem()); }

std::string file_name_of(const std::string& path) { return soundio::utf8_name(soundio::utf8_path(path).filename()); }

// An empty extension removes the old one and keeps the folder: "songs/drums.pdx" becomes
// "songs/drums".
std::string with_extension(const std::string& path, std::string_view extension) {
  return soundio::utf8_name(soundio::utf8_path(path).replace_extension(soundio::utf8_path(extension)));
}

// The path operator lets an absolute name replace the folder, so name should be relative.
std::string in_folder(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : soundio::utf8_name(soundio::utf8_path(folder) / soundio::utf8_path(name));
}

}  // namespace voxkiln::cli
