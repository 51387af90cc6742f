/*
 * Copies text from left to right, asking at each position for the length of a valid sequence: such
 * a sequence is copied whole, anything else costs one byte and yields one U+FFFD.
 */
#include "utf8.h"

#include <cstdint>

namespace voxkiln::report {
namespace {

// The length of the valid sequence starting at text[i], or 0.
size_t sequence_length(std::string_view text, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint32_t code_point = 0;
  // 0xC0 and 0xC1 could start only overlong forms, and leads above 0xF4 only code points past
  // U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    return 0;
  }
  // Must come before the loop, which reads the following bytes without checking the end.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
    code_point = (code_point << 6) | (at(i + k) & 0x3F);
  }
  if ((length == 3 && code_point < 0x800) || (length == 4 && code_point < 0x10000)) return 0;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;
  if (code_point > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string valid_utf8(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t length = sequence_length(text, i);
    if (length == 0) {
      result += "\xEF\xBF\xBD";
      // Moving on by one byte lets a valid character right after a broken one survive; a cut-off
      // E2 82 at the end becomes two U+FFFD.
      ++i;
    } else {
      result.append(text.substr(i, length));
      i += length;
    }
  }
  return result;
}

}  // namespace voxkiln::report
