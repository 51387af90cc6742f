// A PDX list's text in UTF-8 or Shift-JIS: which bytes are taken as which,
// what Shift-JIS becomes, and where a text that is neither goes wrong.
#include "cli/pdx/list_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "soundio/soundio_error.h"

namespace {

using voxkiln::cli::ListEncoding;
using voxkiln::cli::list_text_as_utf8;

struct TextCase {
  const char* name;
  std::string bytes;
  ListEncoding encoding;
  std::string utf8;   // what it becomes, when it is text
  std::string error;  // else a part of the refusal, with its "list:line:column"
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// ソ is 0x83 0x5C in Shift-JIS, 表 0x95 0x5C: their second byte is '\'.
const TextCase kCases[] = {
    {"ascii", "36=kick.pcm\n", ListEncoding::kAuto, "36=kick.pcm\n", ""},
    {"utf8_kept", "1=\xE3\x82\xBD.wav\n", ListEncoding::kAuto, "1=\xE3\x82\xBD.wav\n", ""},
    {"shift_jis_found", "1=\x83\x5C\\\x95\x5C.wav\n", ListEncoding::kAuto,
     "1=\xE3\x82\xBD\\\xE8\xA1\xA8.wav\n", ""},
    {"half_width_kana", "1=\xB6\xB2.pcm\n", ListEncoding::kAuto, "1=\xEF\xBD\xB6\xEF\xBD\xB2.pcm\n", ""},
    {"backslash_and_tilde_stay", "1=a\\~b.pcm\n", ListEncoding::kShiftJis, "1=a\\~b.pcm\n", ""},
    // Valid UTF-8 read as Shift-JIS when asked to: mojibake, but text.
    {"forced_shift_jis", "1=\xE3\x82\xBD\n", ListEncoding::kShiftJis, "1=\xE7\xB9\xA7\xEF\xBD\xBD\n", ""},
    {"forced_utf8_refuses_shift_jis", "1=a\n2=\x83\x5C\n", ListEncoding::kUtf8, "",
     "kit.pdl:2:3: not UTF-8 text: byte 0x83"},
    {"overlong_utf8_is_not_utf8", "1=\xC0\xAF\n", ListEncoding::kUtf8, "", "kit.pdl:1:3"},
    {"surrogate_is_not_utf8", "1=\xED\xA0\x80\n", ListEncoding::kUtf8, "", "kit.pdl:1:3"},
    {"neither", "1=a\n\n3=b\x85\xFF\n", ListEncoding::kAuto, "",
     "kit.pdl:3:4: neither UTF-8 nor Shift-JIS text: byte 0x85"},
    {"cut_short", "1=\x83", ListEncoding::kAuto, "", "cut short at the end"},
};

class ListTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ListTextTest, TakesTheBytesAsTheirEncoding) {
  const TextCase& c = GetParam();
  if (c.error.empty()) {
    EXPECT_EQ(list_text_as_utf8(c.bytes, c.encoding, "kit.pdl"), c.utf8);
    return;
  }
  try {
    list_text_as_utf8(c.bytes, c.encoding, "kit.pdl");
    ADD_FAILURE() << "taken as text";
  } catch (const voxkiln::soundio::FileError& error) {
    EXPECT_THAT(error.file() + ": " + error.what(), testing::HasSubstr(c.error));
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, ListTextTest, testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
