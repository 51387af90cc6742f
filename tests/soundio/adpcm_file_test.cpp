// The signatures that mark a file named as ADPCM as a sound file, and the
// ADPCM-like starts that must not be taken for one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "soundio/adpcm_file.h"
#include "soundio/soundio_error.h"
#include "support/test_files.h"

namespace soundio = voxkiln::soundio;

namespace {

using test_files::Bytes;

// Runs a table of file starts through the signature check and then through the ADPCM reader, which
// have to agree. Each row holds the bytes and the kind expected, or nullopt where the bytes are to
// pass as ADPCM codes. A row with a kind must make read_adpcm throw a FileError naming that kind;
// a row without one must come back byte for byte.
struct Head {
  const char* name;
  Bytes bytes;
  std::optional<std::string> kind;
};

// GoogleTest finds this by argument type and prints the row's name in place of a dump of its
// bytes.
void PrintTo(const Head& h, std::ostream* os) { *os << h.name; }

// The tail takes bytes that are awkward to write in a string literal.
Bytes text(const std::string& letters, Bytes tail = {}) {
  Bytes bytes(letters.begin(), letters.end());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// Heads with zero bytes inside give the string's length explicitly; without it the WAVE row would
// end after 6 bytes, at its first zero, and lose its form type.
const Head kHeads[] = {
    {"wave", text(std::string("RIFF\x24\x10\0\0WAVEfmt ", 16)), "a WAVE sound file"},
    {"rf64", text(std::string("RF64\xff\xff\xff\xffWAVE", 12)), "a WAVE sound file"},
    {"aiff", text(std::string("FORM\0\0\x10\0AIFF", 12)), "an AIFF sound file"},
    {"aifc", text(std::string("FORM\0\0\x10\0AIFC", 12)), "an AIFF-C sound file"},
    {"flac", text("fLaC", {0x00, 0x00, 0x00, 0x22, 0x10}), "a FLAC sound file"},
    {"flac_streaminfo_alone", text("fLaC", {0x80, 0x00, 0x00, 0x22}), "a FLAC sound file"},
    {"ogg", text("OggS", {0x00, 0x02}), "an Ogg sound file"},
    {"mp3_with_id3", text("ID3", {0x04, 0x00, 0x00}), "an MP3 sound file (with an ID3 tag)"},
    // ADPCM can start with these letters; without what follows them in a
    // real container they are codes.
    {"riff_without_form_type", text("RIFFcodesandmorecodes"), std::nullopt},
    {"form_without_form_type", text("FORMcodes..."), std::nullopt},
    {"flac_letters_alone", text("fLaC", {0x7f, 0x12, 0x34, 0x56}), std::nullopt},
    {"ogg_letters_alone", text("OggS", {0x77}), std::nullopt},
    {"id3_letters_alone", text("ID3", {0x09, 0x00}), std::nullopt},
    {"bare_mpeg_frame_header", {0xff, 0xfb, 0x90, 0x64, 0x00, 0x0f}, std::nullopt},
    {"silence_codes", Bytes(64, 0x80), std::nullopt},
    {"short_file", text("RIF"), std::nullopt},
    {"empty_file", {}, std::nullopt},
};

class Signatures : public ::testing::TestWithParam<Head> {};

TEST_P(Signatures, NameTheRealKindOrNothing) {
  const Head& h = GetParam();
  EXPECT_EQ(soundio::sound_container_signature(h.bytes), h.kind);
  test_files::TempFolder folder;
  // The name says ADPCM for every row, so only the content can cause a refusal.
  const std::string path = folder / "x.pcm";
  test_files::WriteBytes(path, h.bytes);
  if (h.kind) {
    try {
      soundio::read_adpcm(path);
      // Reached only when nothing was thrown; without it a missing refusal would pass unnoticed.
      ADD_FAILURE() << "read as ADPCM";
    } catch (const soundio::FileError& error) {
      EXPECT_EQ(error.file(), path);
      EXPECT_NE(error.reason().find("is " + *h.kind + ", not ADPCM"), std::string::npos) << error.reason();
    }
  } else {
    // Covers the empty file too: it reads as no bytes, not as an error.
    EXPECT_EQ(soundio::read_adpcm(path), h.bytes);
  }
}

// The row names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Heads, Signatures, ::testing::ValuesIn(kHeads),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
