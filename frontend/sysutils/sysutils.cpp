/*
 * Parses and cuts strings byte by byte without consulting the locale; the functions share no state
 * and return their results by value.
 */
#include "sysutils/sysutils.h"

namespace voxkilnwin::sysutils {
namespace {

#if defined(_WIN32)
constexpr const char* kPathDelimiters = "\\/:";
#else
constexpr const char* kPathDelimiters = "/";
#endif

}  // namespace

int32_t StrToIntDef(const std::string& text, int32_t default_value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Reached with nothing left for empty text and for a lone sign, neither of which is a number.
  if (i == text.size()) return default_value;
  // Accumulated as a magnitude in 64 bits, so that -2147483648 parses and
  // anything beyond the range is caught before it can wrap.
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return default_value;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > int64_t{INT32_MAX} + 1) return default_value;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  // The loop lets 2147483648 through for either sign; only the negated value fits, so
  // "+2147483648" ends here.
  if (value > INT32_MAX) return default_value;
  return static_cast<int32_t>(value);
}

std::string ExtractFileExt(const std::string& file_name) {
  const size_t dot = file_name.find_last_of('.');
  if (dot == std::string::npos) return {};
  const size_t delimiter = file_name.find_last_of(kPathDelimiters);
  // A dot before the last delimiter belongs to a folder name: in "a.b/c" the dot is at 1 and the
  // delimiter at 3.
  if (delimiter != std::string::npos && delimiter > dot) return {};
  return file_name.substr(dot);
}

std::string LowerCase(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace voxkilnwin::sysutils
