#include "cli/pdx/pdx_files.h"

#include <filesystem>
#include <system_error>

#include "pdx/bank_format.h"
#include "soundio/byte_reader.h"
#include "soundio/soundio_error.h"

namespace voxkiln::cli {
namespace {

namespace fs = std::filesystem;

// read_bytes refuses a file beyond the limit too, but in the words of ADPCM
// files; a regular file is measured first so that the message says what the
// file was taken to be.
std::vector<uint8_t> read_within(const std::string& path, int64_t max_bytes, const std::string& too_large) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!error && fs::is_regular_file(status)) {
    const uintmax_t size = fs::file_size(path, error);
    if (!error && size > static_cast<uintmax_t>(max_bytes)) throw soundio::FileError(path, too_large);
  }
  return soundio::read_bytes(path, max_bytes);
}

}  // namespace

std::vector<uint8_t> read_pdx_bank(const std::string& path) {
  constexpr int64_t kMax = static_cast<int64_t>(pdx::kMaxBankBytes);
  return read_within(path, kMax,
                     "too large for a PDX bank: more than " + std::to_string(kMax) + " bytes, beyond its 32-bit offsets");
}

std::string read_pdx_list(const std::string& path, ListEncoding encoding) {
  const std::vector<uint8_t> bytes = read_within(
      path, kMaxPdxListBytes, "too large for a PDX list: more than " + std::to_string(kMaxPdxListBytes) + " bytes");
  return list_text_as_utf8(std::string(bytes.begin(), bytes.end()), encoding, path);
}

std::string folder_of(const std::string& path) { return fs::path(path).parent_path().string(); }

std::string stem_of(const std::string& path) { return fs::path(path).stem().string(); }

std::string file_name_of(const std::string& path) { return fs::path(path).filename().string(); }

std::string with_extension(const std::string& path, std::string_view extension) {
  return fs::path(path).replace_extension(extension).string();
}

std::string in_folder(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : (fs::path(folder) / name).string();
}

}  // namespace voxkiln::cli
