// The framework's helpers that the loader and the driver build on: integer
// parsing, file extensions, the byte array, and the text conversions that
// carry Windows names through the program unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "support/test_files.h"
#include "sysutils/bytes.h"
#include "sysutils/sysutils.h"
#include "sysutils/utf16.h"

namespace {

using test_files::Bytes;
using namespace voxkilnwin::sysutils;

// The default of -99 is not a value that any accepted text here spells, so a refusal can't pass
// for a parsed number. The range ends exactly at 32 bits: 2147483647 is read, while 2147483648
// gives -99 instead of wrapping. The whole text must be the number, so a blank on either side or a
// trailing letter refuses it.
TEST(StrToIntDefTest, ParsesSignedDecimal32BitOrGivesTheDefault) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"15625", 15625},        {"0", 0},
      {"-256", -256},          {"+256", 256},
      {"-0", 0},               {"007", 7},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", -99},     {"-2147483649", -99},
      {"99999999999999999999", -99},
      {"", -99},               {"-", -99},
      {"+", -99},              {"abc", -99},
      {"12abc", -99},          {" 12", -99},
      {"12 ", -99},            {"1e3", -99},
      {"0x10", -99},           {"--1", -99},
  };
  // The quotes in the message keep an empty text or a stray blank visible when a case fails.
  for (const auto& c : cases) EXPECT_EQ(StrToIntDef(c.text, -99), c.value) << '"' << c.text << '"';
}

// The extension includes its dot, so "a." gives "." while "noext" gives an empty string. In
// "dir.x/a" the only dot lies before the last slash and does not count.
TEST(ExtractFileExtTest, TakesTheLastDotOfTheLastPathPart) {
  const struct {
    const char* name;
    const char* extension;
  } cases[] = {
      {"a.wav", ".wav"}, {"a.b.WAV", ".WAV"}, {"dir.x/a", ""}, {"dir.x/a.pcm", ".pcm"},
      {"a.", "."},       {"noext", ""},       {"/abs/.adp", ".adp"}, {"", ""},
      // UTF-8 names: no byte of a multi-byte character is a dot or separator.
      {"\xE9\x9F\xB3\xE5\xA3\xB0.wav", ".wav"}, {"\xCF\x86.\xCF\x89/\xCE\xB1", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractFileExt(c.name), c.extension) << c.name;
  // Only ASCII letters may change. Byte 0xC4 is a letter in some single-byte code pages, but
  // lowering it would damage a UTF-8 name.
  EXPECT_EQ(LowerCase("A.WaV-Z\xC4"), "a.wav-z\xC4");
}

TEST(TBytesTest, GrowingZeroFillsAndRefusedLengthsLeaveTheArray) {
  TBytes bytes;
  EXPECT_EQ(bytes.data(), nullptr);
  bytes.SetLength(4);
  std::memset(bytes.data(), 0xAB, 4);
  // Bytes 2 and 3 held 0xAB before the shrink. Growing back over them must give zeros, so a buffer
  // kept from the longer array can't show its old contents again.
  bytes.SetLength(2);
  bytes.SetLength(6);
  const Bytes expected{0xAB, 0xAB, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(bytes.data(), bytes.data() + 6), expected);
  // A negative length throws before anything changes: the length of 6 and all six bytes are
  // checked again afterwards.
  EXPECT_THROW(bytes.SetLength(-1), std::bad_alloc);
  EXPECT_EQ(bytes.Length(), 6);
  EXPECT_EQ(Bytes(bytes.data(), bytes.data() + 6), expected);
  bytes.SetLength(0);
  EXPECT_EQ(bytes.data(), nullptr);
}

// A large fresh array (a ten-minute source's size class, advised onto huge
// pages) reads as zeros everywhere and keeps what was written when it grows.
TEST(TBytesTest, LargeArraysStartZeroAndKeepTheirBytesWhenGrown) {
  constexpr int64_t kLength = int64_t{9} << 20;
  TBytes bytes;
  bytes.SetLength(kLength + 1);
  // Mismatches are counted and checked once, which avoids running an assertion for each of about
  // nine million bytes.
  int64_t nonzero = 0;
  for (int64_t i = 0; i <= kLength; ++i) nonzero += bytes.data()[i] != 0;
  EXPECT_EQ(nonzero, 0);
  // The marks run from 1 to 251 and are never 0, so a lost one can't look like zero fill. A step
  // of 4093, just under 4096, shifts the position within a 4 KiB page from one mark to the next.
  for (int64_t i = 0; i <= kLength; i += 4093) bytes.data()[i] = static_cast<uint8_t>(i % 251 + 1);
  bytes.SetLength(2 * kLength);
  int64_t wrong = 0;
  for (int64_t i = 0; i < 2 * kLength; ++i) {
    // Past index kLength the array is newly grown, so zero is expected there even where the index
    // is a multiple of 4093.
    const uint8_t expected = i <= kLength && i % 4093 == 0 ? static_cast<uint8_t>(i % 251 + 1) : uint8_t{0};
    wrong += bytes.data()[i] != expected;
  }
  EXPECT_EQ(wrong, 0);
}

// Every UTF-16 text, unpaired surrogates included, comes back from UTF-8
// unchanged: a Windows name reaches the system as it was typed.
TEST(Utf16Test, EveryUtf16TextSurvivesTheRoundTrip) {
  const struct {
    const char* name;
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {"ascii", u"voice.wav", "voice.wav"},
      {"greek", u"\u03C6\u03C9\u03BD\u03AE", "\xCF\x86\xCF\x89\xCE\xBD\xCE\xAE"},
      {"japanese", u"\u97F3\u58F0_\u30C6\u30B9\u30C8", "\xE9\x9F\xB3\xE5\xA3\xB0_\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
      {"two_byte_edges", u"\u0080\u07FF", "\xC2\x80\xDF\xBF"},
      {"three_byte_edges", u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
      {"surrogate_pair", u"\U0001F3B5\U0010FFFF", "\xF0\x9F\x8E\xB5\xF4\x8F\xBF\xBF"},
      {"lone_high_surrogate", std::u16string{u'a', char16_t(0xD800), u'b'}, "a\xED\xA0\x80" "b"},
      {"lone_low_surrogate_at_end", std::u16string{u'a', char16_t(0xDFFF)}, "a\xED\xBF\xBF"},
      {"low_before_high", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xED\xB0\x80\xED\xA0\x80"},
      {"nul_inside", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    // A lone surrogate is written like any other three-byte unit, so 0xD800 becomes ED A0 80, and
    // reading must accept that form. A proper pair must still become one four-byte sequence.
    EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8) << c.name;
    EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.name;
  }
}

// In these cases each byte that fits no valid sequence gives its own U+FFFD, so the cut E9 9F
// gives two. An ASCII byte that interrupts a sequence is kept: E9 followed by 'a' gives one U+FFFD
// and then 'a'.
TEST(Utf16Test, BytesThatAreNoUtf8BecomeReplacementCharacters) {
  const struct {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"stray_continuation", "a\x80" "b", u"a\uFFFDb"},
      {"overlong_slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong_three_bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond_10ffff", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut_short", "\xE9\x9F", u"\uFFFD\uFFFD"},
      {"cut_by_ascii", "\xE9" "a", u"\uFFFDa"},
      {"lead_byte_ff", "\xFF", u"\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.name;
}

}  // namespace
