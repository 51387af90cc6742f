/*
 * Converts text between UTF-16 and UTF-8 one code point at a time, letting lone surrogates through
 * both ways. Towards UTF-8, a surrogate pair is joined before AppendUtf8 picks the byte count;
 * towards UTF-16, DecodeAt checks a whole multi-byte sequence before AppendUtf16 writes it as one
 * or two units. No state is kept between calls.
 */
#include "sysutils/utf16.h"

#include <cstdint>

namespace voxkilnwin::sysutils {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighSurrogateFirst = 0xD800;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kSupplementaryFirst = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool IsHighSurrogate(char32_t unit) { return unit >= kHighSurrogateFirst && unit < kLowSurrogateFirst; }
bool IsLowSurrogate(char32_t unit) { return unit >= kLowSurrogateFirst && unit <= kSurrogateLast; }

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < kSupplementaryFirst) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t code) {
  if (code < kSupplementaryFirst) {
    out += static_cast<char16_t>(code);
    return;
  }
  // The 20-bit offset is split into two 10-bit halves: U+1F600 gives 0xF600, so 0x3D and 0x200,
  // stored as 0xD83D 0xDE00.
  const char32_t offset = code - kSupplementaryFirst;
  out += static_cast<char16_t>(kHighSurrogateFirst + (offset >> 10));
  out += static_cast<char16_t>(kLowSurrogateFirst + (offset & 0x3FF));
}

// The code point of the well-formed sequence at text[i] (surrogates
// allowed), its length in length; 0 when none starts there.
char32_t DecodeAt(std::string_view text, size_t i, size_t& length) {
  const uint8_t lead = static_cast<uint8_t>(text[i]);
  char32_t code = 0;
  char32_t smallest = 0;
  // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to the refusal below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    smallest = kSupplementaryFirst;
  } else {
    return 0;
  }
  // The caller keeps i below text.size(), so the subtraction cannot wrap.
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const uint8_t next = static_cast<uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // Refuses what the lead byte alone lets through: 0xE0 0x80 0x80 gives 0, below 0x800, and 0xF4
  // 0x90 0x80 0x80 gives 0x110000.
  if (code < smallest || code > kLastCodePoint) return 0;
  return code;
}

}  // namespace

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (IsHighSurrogate(code) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      code = kSupplementaryFirst + ((code - kHighSurrogateFirst) << 10) + (text[i + 1] - kLowSurrogateFirst);
      ++i;
    }
    AppendUtf8(out, code);
  }
  return out;
}

std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  // Enough for any input, since no byte yields more than one unit.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    // A zero byte must be taken here, because 0 from DecodeAt means failure.
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    size_t length = 0;
    const char32_t code = DecodeAt(text, i, length);
    if (code == 0) {
      out += static_cast<char16_t>(kReplacement);
      // A failed DecodeAt may have set length, so it is ignored: 0xE3 0x81 0x41 becomes two
      // U+FFFD, then "A".
      ++i;
      continue;
    }
    AppendUtf16(out, code);
    i += length;
  }
  return out;
}

}  // namespace voxkilnwin::sysutils
