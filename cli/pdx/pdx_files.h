// The files of the pdx commands: banks (their table and the data it names)
// and lists, within limits that refuse a huge file before it is read, and
// the names derived from a bank's or list's name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/pdx/list_text.h"
#include "pdx/list_parser.h"

namespace voxkiln::cli {

// A list is text a person writes: far below this.
inline constexpr int64_t kMaxPdxListBytes = int64_t{16} << 20;
// An MDX song's commands are a few bytes a note: no song comes near this.
inline constexpr int64_t kMaxMdxSongBytes = int64_t{16} << 20;

// What is read of a PDX bank: its first bytes, up to the end of its table
// and, when asked for, of the data its table names; and the file's length.
struct BankFile {
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
};

// Reads the bank at path, holding its table (and with `with_data` the data
// the table names) but never the rest of it: a pipe or device is read to its
// end and counted. No bank is larger than its 32-bit offsets reach; a larger
// file, or one that cannot be read, throws soundio::FileError naming path.
BankFile read_pdx_bank(const std::string& path, bool with_data);

// The names in a folder as the list parser asks for them, each with its text
// as UTF-8 (a name that is not UTF-8 converted from Shift-JIS, as X68000
// disks write names). Each folder is read once for the reader's lifetime.
pdx::FolderNames folder_names_reader();

// The text of a PDX list, as UTF-8 (list_text.h). Throws soundio::FileError
// naming path.
std::string read_pdx_list(const std::string& path, ListEncoding encoding);

// For a command that reads sound or ADPCM files: which pdx command reads
// path, when its name says it is a bank (.pdx) or a bank list (.pdl); "" for
// any other name.
std::string pdx_command_hint(const std::string& path);

// The folder of path ("" when it names none), its name without folder and
// extension, its name without folder, and path with its extension replaced
// (extension with its dot).
std::string folder_of(const std::string& path);
std::string stem_of(const std::string& path);
std::string file_name_of(const std::string& path);
std::string with_extension(const std::string& path, std::string_view extension);

// folder / name, or name alone for the folder "".
std::string in_folder(const std::string& folder, const std::string& name);

}  // namespace voxkiln::cli
