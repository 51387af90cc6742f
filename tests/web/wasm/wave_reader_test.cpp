// The page's WAVE and AIFF readers: each width and encoding to the values
// the page encodes from, truncation judged by the header, and every header
// they cannot use refused with what is wrong, before anything is allocated
// from the header's word alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/riff_builder.h"
#include "support/test_files.h"
#include "wasm/aiff_reader.h"
#include "wasm/wave_reader.h"

namespace {

using riff_builder::Bytes;
using riff_builder::FormatData;
using riff_builder::RiffBuilder;
using testing::HasSubstr;

voxkiln::web::Sound Read(const Bytes& file) {
  test_files::TempFolder folder;
  const std::string path = folder / "in.wav";
  test_files::WriteBytes(path, file);
  return voxkiln::web::read_wave(path);
}

std::string Refusal(const Bytes& file) {
  try {
    Read(file);
  } catch (const voxkiln::web::InputError& error) {
    return error.what();
  }
  return "(read)";
}

// Full scale, zero and the most negative value of each width, in frames of
// two channels that are down-mixed to their mean.
TEST(WaveReader, ReadsEachWidthAsThePageEncodesIt) {
  struct Case {
    uint16_t tag;
    uint16_t bits;
    Bytes frames;  // two frames of two channels
    std::vector<float> mono;
  };
  const Case cases[] = {
      {riff_builder::kTagPcm, 8, {0x80, 0x00, 0xFF, 0xFF}, {-0.5f, 127.0f / 128}},
      {riff_builder::kTagPcm, 16, {0x00, 0x80, 0x00, 0x00, 0x00, 0x40, 0x00, 0x40}, {-0.5f, 0.5f}},
      {riff_builder::kTagPcm, 24, {0, 0, 0x80, 0, 0, 0, 0, 0, 0x40, 0, 0, 0x40}, {-0.5f, 0.5f}},
      {riff_builder::kTagFloat, 32, {0, 0, 0x80, 0xBF, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0x3F}, {-0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    const auto sound = Read(RiffBuilder()
                                .Chunk("fmt ", FormatData(c.tag, 2, 32000, c.bits))
                                .Chunk("data", c.frames)
                                .Wave());
    EXPECT_EQ(sound.rate, 32000) << c.bits;
    EXPECT_EQ(sound.channels, 2) << c.bits;
    EXPECT_EQ(sound.samples, c.mono) << c.bits;
  }
}

// An AIFF file of 16-bit mono samples at 8000 Hz: COMM stating `frames`
// frames, SSND stating `ssnd_size` bytes (offset and block size 0), then the
// samples, big-endian, whatever the sizes say.
Bytes Aiff(uint32_t frames, uint32_t ssnd_size, const std::vector<int16_t>& samples) {
  Bytes body;
  const auto be = [&body](uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) body.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  const auto code = [&body](const char* id) { body.insert(body.end(), id, id + 4); };
  code("COMM");
  be(18, 4);
  be(1, 2);       // channels
  be(frames, 4);
  be(16, 2);      // bits
  be(16383 + 12, 2);  // 8000 = 1.953125 x 2^12, as an 80-bit extended float
  be(uint64_t{8000} << (63 - 12), 8);
  code("SSND");
  be(ssnd_size, 4);
  be(0, 8);  // offset, block size
  for (const int16_t sample : samples) be(static_cast<uint16_t>(sample), 2);
  Bytes file;
  file.insert(file.end(), {'F', 'O', 'R', 'M'});
  for (int i = 3; i >= 0; --i) file.push_back(static_cast<uint8_t>((body.size() + 4) >> (8 * i)));
  file.insert(file.end(), {'A', 'I', 'F', 'F'});
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// Both readers judge truncation by what the header states, as voxkiln does:
// a real size or frame count the file falls short of is refused; a
// placeholder a writer that could not seek back left (0, 0xFFFFFFFF) is not
// held against the file, whose data then runs to its end.
TEST(SoundFileReaders, JudgeTruncationByWhatTheHeaderStates) {
  const std::vector<int16_t> three = {16384, -16384, 8192};
  const std::vector<float> read = {0.5f, -0.5f, 0.25f};
  const auto wave_declaring = [&three](uint32_t declared) {
    return RiffBuilder()
        .Chunk("fmt ", FormatData(riff_builder::kTagPcm, 1, 8000, 16))
        .Declaring("data", declared, riff_builder::Pcm16(three))
        .Wave();
  };
  struct Case {
    const char* name;
    Bytes file;
    const char* refused;  // nullptr: read as `read`
  };
  const Case cases[] = {
      {"wave_whole", wave_declaring(6), nullptr},
      {"wave_real_size_beyond_the_end", wave_declaring(1u << 20),
       "is truncated: its data chunk states 1048576 bytes of samples, but the file ends after 6 (0.0 %)"},
      {"wave_placeholder_0", wave_declaring(0), nullptr},
      {"wave_placeholder_ffffffff", wave_declaring(0xFFFFFFFFu), nullptr},
      {"aiff_whole", Aiff(3, 14, three), nullptr},
      {"aiff_sound_data_beyond_the_end", Aiff(3, 8 + 4000, three),
       "is truncated: its sound data chunk states 4000 bytes of samples, but the file ends after 6 (0.1 %)"},
      {"aiff_common_chunk_states_more_frames", Aiff(10, 14, three),
       "is truncated: its common chunk states 10 frames, but the file holds 3 (30.0 %)"},
      {"aiff_placeholders", Aiff(0, 0, three), nullptr},
  };
  for (const Case& c : cases) {
    test_files::TempFolder folder;
    const std::string path = folder / "in";
    test_files::WriteBytes(path, c.file);
    try {
      const voxkiln::web::Sound sound = voxkiln::web::read_sound_file(path);
      EXPECT_EQ(c.refused, nullptr) << c.name << " was read";
      EXPECT_EQ(sound.samples, read) << c.name;
    } catch (const voxkiln::web::InputError& error) {
      EXPECT_EQ(error.what(), std::string(c.refused ? c.refused : "(read)")) << c.name;
    }
  }
}

// The same file with its COMM rate's 80-bit extended float replaced: the
// sign and exponent word, then the mantissa.
Bytes AiffAtRate(uint16_t sign_and_exponent, uint64_t mantissa) {
  Bytes file = Aiff(3, 14, {1, 2, 3});
  constexpr size_t kRate = 28;  // FORM, its size, AIFF, COMM, its size, channels, frames, bits
  for (int i = 0; i < 2; ++i) file[kRate + i] = static_cast<uint8_t>(sign_and_exponent >> (8 * (1 - i)));
  for (int i = 0; i < 8; ++i) file[kRate + 2 + i] = static_cast<uint8_t>(mantissa >> (8 * (7 - i)));
  return file;
}

// A rate no file can have is named shortly, whatever its value.
TEST(AiffReader, NamesARateNoFileCanHave) {
  constexpr uint64_t kOne = uint64_t{1} << 63;  // the mantissa of a power of two
  const struct {
    const char* name;
    Bytes file;
    const char* says;
  } cases[] = {
      {"infinite", AiffAtRate(0x7FFF, 0), "damaged AIFF header: a rate that is not a finite number"},
      {"not_a_number", AiffAtRate(0x7FFF, kOne | 1), "damaged AIFF header: a rate that is not a finite number"},
      {"huge", AiffAtRate(16383 + 996, kOne), "damaged AIFF header: a rate of 6.696928795e+299 Hz"},
      {"negative", AiffAtRate(0x8000 | (16383 + 12), uint64_t{8000} << (63 - 12)),
       "damaged AIFF header: a rate of -8000 Hz"},
      {"fractional", AiffAtRate(16383 + 12, uint64_t{16001} << (63 - 13)), "damaged AIFF header: a rate of 8000.5 Hz"},
      {"zero", AiffAtRate(0, 0), "damaged AIFF header: a rate of 0 Hz"},
  };
  for (const auto& c : cases) {
    test_files::TempFolder folder;
    const std::string path = folder / "in";
    test_files::WriteBytes(path, c.file);
    try {
      voxkiln::web::read_sound_file(path);
      ADD_FAILURE() << c.name << " was read";
    } catch (const voxkiln::web::InputError& error) {
      EXPECT_EQ(error.what(), std::string(c.says)) << c.name;
    }
  }
}

struct Refused {
  const char* name;
  Bytes file;
  std::string says;
};

void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

class WaveReaderRefusalTest : public testing::TestWithParam<Refused> {};

TEST_P(WaveReaderRefusalTest, SaysWhatIsWrong) { EXPECT_THAT(Refusal(GetParam().file), HasSubstr(GetParam().says)); }

Bytes WithFormat(const Bytes& format, const Bytes& data = {1, 2, 3, 4}) {
  return RiffBuilder().Chunk("fmt ", format).Chunk("data", data).Wave();
}

// A format chunk whose frame width (bytes 12-13) says `block_align`.
Bytes FormatWithBlockAlign(uint16_t channels, uint16_t bits, uint16_t block_align) {
  Bytes format = FormatData(riff_builder::kTagPcm, channels, 44100, bits);
  format[12] = static_cast<uint8_t>(block_align);
  format[13] = static_cast<uint8_t>(block_align >> 8);
  return format;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, WaveReaderRefusalTest,
    testing::Values(
        // 65535 channels of 8 bits: frames of 64 KiB, once a 1 GiB buffer
        // for a file of 60 bytes.
        Refused{"channels_beyond_any_file", WithFormat(FormatData(riff_builder::kTagPcm, 65535, 44100, 8)),
                "damaged WAVE header: 65535 channels, more than 1024"},
        Refused{"no_channels", WithFormat(FormatData(riff_builder::kTagPcm, 0, 44100, 16)),
                "damaged WAVE header: 0 channels"},
        Refused{"frame_width_not_the_channels", WithFormat(FormatWithBlockAlign(2, 16, 60000)),
                "damaged WAVE header: 60000 bytes per frame for 2 channels of 16 bits"},
        Refused{"rate_zero", WithFormat(FormatData(riff_builder::kTagPcm, 1, 0, 16)),
                "damaged WAVE header: a rate of 0 Hz"},
        Refused{"format_chunk_short", WithFormat(Bytes(12, 1)), "damaged WAVE header: the format chunk is too short"},
        Refused{"ima_adpcm", WithFormat(FormatData(riff_builder::kTagImaAdpcm, 1, 8000, 4)), "WAVE encoding 17"},
        Refused{"no_data", RiffBuilder().Chunk("fmt ", FormatData(riff_builder::kTagPcm, 1, 8000, 16)).Wave(),
                "no data chunk"},
        Refused{"less_than_a_frame", WithFormat(FormatData(riff_builder::kTagFloat, 1024, 8000, 64)),
                "holds no samples"},
        Refused{"not_riff", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0}, "is not a WAVE file"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
