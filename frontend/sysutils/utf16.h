// Conversions between UTF-8, the program's text inside, and UTF-16, the
// Windows system's text, such that every UTF-16 string survives the round
// trip: Windows file names may hold unpaired surrogates, which are kept as
// their three-byte UTF-8 forms (the "WTF-8" convention) instead of being
// replaced, so a name reaches the system exactly as the user typed it.
#ifndef VOXKILNWIN_SYSUTILS_UTF16_H
#define VOXKILNWIN_SYSUTILS_UTF16_H

#include <string>
#include <string_view>

namespace voxkilnwin::sysutils {

// UTF-16 text as UTF-8: a surrogate pair becomes one four-byte sequence, an
// unpaired surrogate its own three-byte sequence.
std::string Utf8FromUtf16(std::u16string_view text);

// UTF-8 text as UTF-16, the inverse of Utf8FromUtf16 for everything it
// gives. A byte that starts no well-formed sequence (a stray continuation
// byte, an overlong form, a value beyond U+10FFFF, a sequence cut short)
// becomes U+FFFD on its own, and decoding goes on with the next byte.
std::u16string Utf16FromUtf8(std::string_view text);

}  // namespace voxkilnwin::sysutils

#endif  // VOXKILNWIN_SYSUTILS_UTF16_H
