// The files of the pdx commands: banks and lists read whole, within limits
// that refuse a huge file before it is read, and the names derived from a
// bank's or list's name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/pdx/list_text.h"

namespace voxkiln::cli {

// A list is text a person writes: far below this.
inline constexpr int64_t kMaxPdxListBytes = int64_t{16} << 20;

// The bytes of a PDX bank: no bank is larger than its 32-bit offsets reach.
// Throws soundio::FileError naming path.
std::vector<uint8_t> read_pdx_bank(const std::string& path);

// The text of a PDX list, as UTF-8 (list_text.h). Throws soundio::FileError
// naming path.
std::string read_pdx_list(const std::string& path, ListEncoding encoding);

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
