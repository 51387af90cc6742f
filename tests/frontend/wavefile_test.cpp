// TWaveFile: classifying, loading and checking WAVE and ADPCM sources, and
// driving one encode through the engine's entry points.
#include "voxkilnwin_WaveFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>

#include "fake_engine.h"
#include "support/riff_builder.h"
#include "support/test_files.h"

namespace {

using riff_builder::Bytes;
using riff_builder::FormatData;
using riff_builder::Pcm16;
using riff_builder::RiffBuilder;
using test_files::TempFolder;
using voxkilnwin::TWaveFile;
using voxkilnwin::WAVEFORMATEX;

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// ---------------------------------------------------------------- file kinds

TEST(GetFileKindTest, ClassifiesByLowerCasedExtension) {
  // None of these files is created, so the kind must come from the name alone. In "d.wav/file" the
  // matching text belongs to the folder and must not count.
  const struct {
    const char* name;
    int32_t kind;
  } cases[] = {
      {"a.wav", voxkilnwin::kFileKindWave},     {"a.WAV", voxkilnwin::kFileKindWave},
      {"a.Wav", voxkilnwin::kFileKindWave},     {"dir/x.y.wav", voxkilnwin::kFileKindWave},
      {".wav", voxkilnwin::kFileKindWave},      {"a.pcm", voxkilnwin::kFileKindAdpcm},
      {"a.PCM", voxkilnwin::kFileKindAdpcm},    {"a.adp", voxkilnwin::kFileKindAdpcm},
      {"a.aDp", voxkilnwin::kFileKindAdpcm},    {"a.wave", voxkilnwin::kFileKindUnknown},
      {"a.wav.txt", voxkilnwin::kFileKindUnknown}, {"wav", voxkilnwin::kFileKindUnknown},
      {"a.", voxkilnwin::kFileKindUnknown},     {"d.wav/file", voxkilnwin::kFileKindUnknown},
      {"", voxkilnwin::kFileKindUnknown},
  };
  TWaveFile wave;
  for (const auto& c : cases) EXPECT_EQ(wave.GetFileKind(c.name), c.kind) << c.name;
}

// ------------------------------------------------- existence, size, extension

class LoadTest : public testing::Test {
 protected:
  // Writes the bytes under the given name and loads them into wave_, whose fields the test then
  // inspects. The name matters, since its extension selects the WAVE or the ADPCM path.
  int32_t LoadFile(const std::string& name, const Bytes& bytes) {
    test_files::WriteBytes(folder_ / name, bytes);
    return wave_.Load(folder_ / name);
  }

  TempFolder folder_;
  TWaveFile wave_;
  // Records the engine calls by name and arguments in calls, and lets a test supply behaviour
  // through its on_ hooks. GoogleTest builds a new fixture for each test, so the record starts
  // afresh.
  FakeEngine engine_;
};

// The overlapping cases fix the order of the checks. "empty.txt" fails on both size and extension
// and must report the size, while "valid.txt" holds a good WAVE and is still refused for its
// extension.
TEST_F(LoadTest, ChecksExistenceThenSizeThenExtension) {
  const Bytes valid = riff_builder::SimpleWave(8000, {1, 2});
  const struct {
    const char* name;
    bool create;
    Bytes bytes;
    int32_t result;
  } cases[] = {
      {"missing.wav", false, {}, voxkilnwin::kLoadNotFound},
      {"empty.wav", true, {}, voxkilnwin::kLoadEmpty},
      {"empty.pcm", true, {}, voxkilnwin::kLoadEmpty},
      {"empty.txt", true, {}, voxkilnwin::kLoadEmpty},
      {"valid.txt", true, valid, voxkilnwin::kLoadNotSupported},
      {"valid.wave", true, valid, voxkilnwin::kLoadNotSupported},
      {"valid", true, valid, voxkilnwin::kLoadNotSupported},
  };
  for (const auto& c : cases) {
    if (c.create) test_files::WriteBytes(folder_ / c.name, c.bytes);
    TWaveFile wave;
    EXPECT_EQ(wave.Load(folder_ / c.name), c.result) << c.name;
    // FileName is set even when the load fails, so a caller can name the file in its message.
    EXPECT_EQ(wave.FileName, folder_ / c.name);
  }
  EXPECT_TRUE(engine_.calls.empty());
}

// The path exists and has a supported extension, yet a directory must be reported as missing and
// not as empty or unsupported.
TEST_F(LoadTest, FolderNamedLikeASourceIsNotFound) {
  std::filesystem::create_directory(folder_ / "folder.wav");
  EXPECT_EQ(wave_.Load(folder_ / "folder.wav"), voxkilnwin::kLoadNotFound);
}

TEST_F(LoadTest, PipeCountsAsEmptyWithoutWaitingForAWriter) {
  // Opening a pipe for reading normally blocks until a writer appears, and none does here. A Load
  // that simply opened it would hang the test.
  ASSERT_EQ(mkfifo((folder_ / "pipe.wav").c_str(), 0600), 0);
  EXPECT_EQ(wave_.Load(folder_ / "pipe.wav"), voxkilnwin::kLoadEmpty);
}

// --------------------------------------------------------- WAVE structure

WAVEFORMATEX Format(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t average,
                    uint16_t align, uint16_t bits, uint16_t cb_size) {
  return WAVEFORMATEX{tag, channels, rate, average, align, bits, cb_size};
}

// The derived fields follow from the others: 16 bits in 1 channel make a block of 2 bytes, and
// 44100 x 2 = 88200 bytes per second.
const WAVEFORMATEX kMono44k = Format(1, 1, 44100, 88200, 2, 16, 0);
// Five 16-bit samples make 10 bytes, the data size that most layouts below expect.
const Bytes kSamples = Pcm16({1, -2, 300, -32768, 32767});
const Bytes kFmt16 = FormatData(1, 1, 44100, 16);

// One source file and what Load must make of it. Refused layouts leave the later fields at their
// defaults, and the test does not look at them.
struct WaveLayout {
  const char* name;
  Bytes file;
  int32_t result;
  // For kLoadOk:
  WAVEFORMATEX format{};
  // The size the data chunk declares, which can exceed the bytes present: "data_longer_than_file"
  // expects 1000 although only 3 bytes follow.
  int64_t data_size = 0;
  // This may reach past the bytes in the file to check the zeros behind them. "odd_data" has 3
  // bytes and lists a fourth, zero one.
  Bytes data_start{};  // the first bytes of Data
};

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Builds the table of accepted and refused layouts. A chunk may declare a size beyond the file
// only if it is the data chunk: a fmt chunk with 10 of its 16 bytes is refused, and one declaring
// 5000 swallows the data chunk behind it. In "data_outside_declared_riff" the size 4 + 8 + 16
// covers the form type, the fmt header and the fmt body, so the form ends just before the data
// chunk.
std::vector<WaveLayout> WaveLayouts() {
  Bytes fmt17 = kFmt16;
  fmt17.push_back(0x5A);
  const Bytes big_junk(100001, 0x77);
  Bytes big_data(100001);
  // The i / 256 term makes neighbouring 256-byte blocks differ: index 0 holds 0 and index 256
  // holds 1. With i * 13 alone, data shifted by 256 bytes would still compare equal.
  for (size_t i = 0; i < big_data.size(); ++i) big_data[i] = static_cast<uint8_t>(i * 13 + i / 256);
  return {
      {"canonical", RiffBuilder().Chunk("fmt ", kFmt16).Chunk("data", kSamples).Wave(),
       voxkilnwin::kLoadOk, kMono44k, 10, kSamples},
      {"fmt_with_cbsize",
       RiffBuilder().Chunk("fmt ", FormatData(3, 1, 22050, 16, 18)).Chunk("data", kSamples).Wave(),
       voxkilnwin::kLoadOk, Format(3, 1, 22050, 44100, 2, 16, 0), 10, kSamples},
      // The extensible form: 18 bytes are read, cbSize (22) among them.
      {"fmt_extensible_40",
       RiffBuilder().Chunk("fmt ", FormatData(0xFFFE, 1, 44100, 16, 40)).Chunk("data", kSamples).Wave(),
       voxkilnwin::kLoadOk, Format(0xFFFE, 1, 44100, 88200, 2, 16, 22), 10, kSamples},
      // An odd fmt fills 17 bytes (cbSize's low byte) and is passed with its pad byte.
      {"fmt_odd_17", RiffBuilder().Chunk("fmt ", fmt17).Chunk("data", kSamples).Wave(),
       voxkilnwin::kLoadOk, Format(1, 1, 44100, 88200, 2, 16, 0x5A), 10, kSamples},
      {"odd_chunks_passed_with_pad",
       RiffBuilder()
           .Chunk("LIST", Bytes{1, 2, 3})
           .Chunk("fmt ", kFmt16)
           .Chunk("fact", Bytes{9})
           .Chunk("data", kSamples)
           .Wave(),
       voxkilnwin::kLoadOk, kMono44k, 10, kSamples},
      {"odd_data", RiffBuilder().Chunk("fmt ", kFmt16).Chunk("data", Bytes{1, 2, 3}).Wave(),
       voxkilnwin::kLoadOk, kMono44k, 3, Bytes{1, 2, 3, 0}},
      {"empty_data", RiffBuilder().Chunk("fmt ", kFmt16).Chunk("data", Bytes{}).Wave(),
       voxkilnwin::kLoadOk, kMono44k, 0, Bytes{0}},
      {"data_longer_than_file",
       RiffBuilder().Chunk("fmt ", kFmt16).Declaring("data", 1000, Bytes{7, 8, 9}).Wave(),
       voxkilnwin::kLoadOk, kMono44k, 1000, Bytes{7, 8, 9, 0, 0, 0}},
      {"data_size_int32_max",
       RiffBuilder().Chunk("fmt ", kFmt16).Declaring("data", kInt32Max, Bytes{7, 8}).Wave(),
       voxkilnwin::kLoadOk, kMono44k, kInt32Max, Bytes{7, 8, 0, 0}},
      {"data_size_beyond_int32",
       RiffBuilder().Chunk("fmt ", kFmt16).Declaring("data", 0x80000000u, Bytes{7, 8}).Wave(),
       voxkilnwin::kLoadTooLarge},
      // Streaming writers leave the RIFF size at its maximum.
      {"riff_size_unknown",
       RiffBuilder().Chunk("fmt ", kFmt16).Chunk("data", kSamples).Wave(0xFFFFFFFFu),
       voxkilnwin::kLoadOk, kMono44k, 10, kSamples},
      {"junk_before_riff",
       Concat(RiffBuilder().Chunk("JUNK", Bytes{1, 2, 3}).Body(),
              RiffBuilder().Chunk("fmt ", kFmt16).Chunk("data", kSamples).Wave()),
       voxkilnwin::kLoadOk, kMono44k, 10, kSamples},
      // Larger than the reader's window: the search and the read cross it.
      {"big_chunk_before_data",
       RiffBuilder().Chunk("fmt ", kFmt16).Chunk("JUNK", big_junk).Chunk("data", kSamples).Wave(),
       voxkilnwin::kLoadOk, kMono44k, 10, kSamples},
      {"data_larger_than_window",
       RiffBuilder().Chunk("fmt ", kFmt16).Chunk("data", big_data).Wave(), voxkilnwin::kLoadOk,
       kMono44k, 100001, big_data},
      {"data_before_fmt", RiffBuilder().Chunk("data", kSamples).Chunk("fmt ", kFmt16).Wave(),
       voxkilnwin::kLoadNotSupported},
      {"no_fmt", RiffBuilder().Chunk("data", kSamples).Wave(), voxkilnwin::kLoadNotSupported},
      {"no_data", RiffBuilder().Chunk("fmt ", kFmt16).Wave(), voxkilnwin::kLoadNotSupported},
      {"other_form", RiffBuilder().Chunk("fmt ", kFmt16).Chunk("data", kSamples).Form("AVI "),
       voxkilnwin::kLoadNotSupported},
      {"not_riff", RiffBuilder().Chunk("fmt ", kFmt16).Chunk("data", kSamples).Body(),
       voxkilnwin::kLoadNotSupported},
      {"riff_header_cut", Bytes{'R', 'I', 'F', 'F', 4, 0}, voxkilnwin::kLoadNotSupported},
      {"fmt_cut_short",
       RiffBuilder().Declaring("fmt ", 16, Bytes(kFmt16.begin(), kFmt16.begin() + 10)).Wave(),
       voxkilnwin::kLoadNotSupported},
      {"fmt_declared_past_file_hides_data",
       RiffBuilder().Declaring("fmt ", 5000, kFmt16).Chunk("data", kSamples).Wave(),
       voxkilnwin::kLoadNotSupported},
      {"data_header_cut", RiffBuilder().Chunk("fmt ", kFmt16).Raw(Bytes{'d', 'a', 't', 'a', 10}).Wave(),
       voxkilnwin::kLoadNotSupported},
      // Chunks past the RIFF form's declared end are not part of it.
      {"data_outside_declared_riff",
       RiffBuilder().Chunk("fmt ", kFmt16).Chunk("data", kSamples).Wave(4 + 8 + 16),
       voxkilnwin::kLoadNotSupported},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WaveLayout. It prints the case name in place of a dump of the struct's bytes.
void PrintTo(const WaveLayout& layout, std::ostream* os) { *os << layout.name; }

class WaveLayoutTest : public LoadTest, public testing::WithParamInterface<WaveLayout> {};

TEST_P(WaveLayoutTest, LoadsFormatAndSamples) {
  const WaveLayout& layout = GetParam();
  ASSERT_EQ(LoadFile("source.wav", layout.file), layout.result);
  // After a refusal only the result code is specified, so the fields of wave_ are not examined.
  if (layout.result != voxkilnwin::kLoadOk) return;
  // One comparison covers the whole record, so a stray value in any field fails. The message then
  // lists the main fields, because memcmp can't tell which one differs.
  EXPECT_EQ(std::memcmp(&wave_.Format, &layout.format, sizeof(WAVEFORMATEX)), 0)
      << "tag " << wave_.Format.wFormatTag << " channels " << wave_.Format.nChannels << " rate "
      << wave_.Format.nSamplesPerSec << " bits " << wave_.Format.wBitsPerSample << " cbSize "
      << wave_.Format.cbSize;
  EXPECT_EQ(wave_.DataSize, layout.data_size);
  // Data is one byte longer than DataSize, even for an empty data chunk, where its length is 1.
  // The sum is taken in 64 bits, so the case with the largest 32-bit size does not overflow.
  ASSERT_EQ(wave_.Data.Length(), layout.data_size + 1);
  // The assertion on the length comes first because data_start can use the extra byte, and reading
  // it from a shorter array would run past the end.
  EXPECT_EQ(Bytes(wave_.Data.data(), wave_.Data.data() + layout.data_start.size()), layout.data_start);
  EXPECT_EQ(wave_.Data.data()[wave_.Data.Length() - 1], 0);
}

// The layout name becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, WaveLayoutTest, testing::ValuesIn(WaveLayouts()),
                         [](const auto& test) { return std::string(test.param.name); });

// The extensible form's sub-format, past the 18 bytes of Format, is kept
// beside it; a chunk too short to hold it leaves the extension zero.
TEST_F(LoadTest, ExtensibleFmtKeepsItsSubFormatBesideTheRecord) {
  // The chunk has 40 bytes: the 18 of Format and the 22 that cbSize announces, made up of 2 for
  // the valid bits, 4 for the channel mask and 16 for the sub-format.
  const Bytes extensible = riff_builder::ExtensibleFormatData(1, 1, 48000, 16);
  ASSERT_EQ(LoadFile("ext.wav", RiffBuilder().Chunk("fmt ", extensible).Chunk("data", kSamples).Wave()),
            voxkilnwin::kLoadOk);
  EXPECT_EQ(wave_.Format.wFormatTag, voxkilnwin::kWaveFormatExtensible);
  EXPECT_EQ(wave_.Format.cbSize, 22);
  EXPECT_EQ(wave_.FormatExtension.wValidBitsPerSample, 16);
  EXPECT_EQ(wave_.FormatExtension.dwChannelMask, 4u);
  EXPECT_EQ(std::memcmp(wave_.FormatExtension.SubFormat, voxkilnwin::kPcmSubFormat, 16), 0);
  EXPECT_EQ(wave_.DataSize, 10);

  // At 39 bytes the chunk lacks just the last byte of the sub-format. The load still succeeds and
  // cbSize keeps its 22, so cbSize alone does not prove that the extension was filled. It must be
  // all zero, not partly copied.
  const Bytes cut(extensible.begin(), extensible.begin() + 39);
  // A second object is needed: wave_ already holds a filled extension, which would blur whether
  // the zeros come from this load.
  TWaveFile short_one;
  test_files::WriteBytes(folder_ / "cut.wav", RiffBuilder().Chunk("fmt ", cut).Chunk("data", kSamples).Wave());
  ASSERT_EQ(short_one.Load(folder_ / "cut.wav"), voxkilnwin::kLoadOk);
  EXPECT_EQ(short_one.Format.cbSize, 22);
  const voxkilnwin::WaveFormatExtension zero{};
  EXPECT_EQ(std::memcmp(&short_one.FormatExtension, &zero, sizeof zero), 0);
}

TEST_F(LoadTest, ShortFmtLeavesTheRestOfTheFreshRecordZero) {
  // Fourteen bytes end just after nBlockAlign (2 + 2 + 4 + 4 + 2). Load accepts this, so code that
  // uses wBitsPerSample must expect 0.
  Bytes fmt14(kFmt16.begin(), kFmt16.begin() + 14);
  ASSERT_EQ(LoadFile("short.wav", RiffBuilder().Chunk("fmt ", fmt14).Chunk("data", kSamples).Wave()),
            voxkilnwin::kLoadOk);
  EXPECT_EQ(wave_.Format.nBlockAlign, 2);
  EXPECT_EQ(wave_.Format.wBitsPerSample, 0);
  EXPECT_EQ(wave_.Format.cbSize, 0);
}

// ------------------------------------------------------------- ADPCM sources

TEST_F(LoadTest, AdpcmSourceIsDecodedThenDoubledWithWrapAround) {
  // Stands in for the decoder. Each source byte selects a pair of 16-bit samples, so count bytes
  // in give count * 4 bytes out, and that byte count is the return value.
  engine_.on_adpcm2pcm = [](const uint8_t* src, int16_t* dst, int32_t count) {
    // Decoded values chosen so that doubling wraps for the upper bytes.
    const int16_t decoded[][2] = {{0, 0}, {1, -1}, {16383, -16384}, {16384, -16385}, {32640, -32640}};
    for (int32_t i = 0; i < count; ++i) {
      dst[2 * i] = decoded[src[i]][0];
      dst[2 * i + 1] = decoded[src[i]][1];
    }
    return count * 4;
  };
  ASSERT_EQ(LoadFile("voice.ADP", Bytes{0, 1, 2, 3, 4}), voxkilnwin::kLoadOk);
  // The decoder is initialised before it is used, and it receives the count of source bytes, not
  // of samples.
  EXPECT_THAT(engine_.calls, testing::ElementsAre("initM6258", "adpcm2pcm 5"));
  // Doubling keeps the low 16 bits and does not clamp: 16384 becomes 32768, which wraps to -32768,
  // and 32640 becomes 65280, which wraps to -256.
  const int16_t doubled[] = {0, 0, 2, -2, 32766, -32768, -32768, 32766, -256, 256};
  // Five source bytes at 4 decoded bytes each give 20. Unlike a loaded WAVE, Data has no extra
  // byte behind the samples here.
  ASSERT_EQ(wave_.DataSize, 20);
  ASSERT_EQ(wave_.Data.Length(), 20);
  EXPECT_EQ(std::memcmp(wave_.Data.data(), doubled, sizeof doubled), 0);
  // These source bytes carry no header, so Load supplies the format itself: mono, 16 bits, 15625
  // Hz.
  const WAVEFORMATEX pcm15625 = Format(1, 1, 15625, 31250, 2, 16, 0);
  EXPECT_EQ(std::memcmp(&wave_.Format, &pcm15625, sizeof(WAVEFORMATEX)), 0);
  // The source bytes are released once they are decoded, and only the samples remain.
  EXPECT_EQ(wave_.RawSize, 0);
  EXPECT_EQ(wave_.RawData.Length(), 0);
}

TEST_F(LoadTest, AdpcmSourceTooLargeForItsSampleCountIsRefusedUnread) {
  const std::string name = folder_ / "huge.pcm";
  test_files::WriteBytes(name, Bytes{});
  // Sparse: one byte beyond what DataSize can count, costing no disk space.
  ASSERT_EQ(truncate(name.c_str(), int64_t{kInt32Max} / 4 + 1), 0);
  EXPECT_EQ(wave_.Load(name), voxkilnwin::kLoadTooLarge);
  // With no engine call and an empty RawData, the refusal rests on the file size alone, before any
  // buffer is allocated for the source.
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_EQ(wave_.RawData.Length(), 0);
}

// ------------------------------------------------------------------ Convert

class ConvertTest : public testing::Test {
 protected:
  // Installs an engine whose output can be recognised: cvpcm writes 1, 2, 3 and so on, while
  // cvpcmFin writes from 0xF0 up. The bytes in OutData then show which call wrote them and where.
  void SetUp() override {
    engine_.on_cvpcm = [this](const int16_t* src, uint8_t* out, int32_t) {
      // The length has to be taken during the call, because Convert later cuts OutData down to
      // what was written.
      out_length_at_cvpcm_ = wave_.OutData.Length();
      cvpcm_out_ = out;
      cvpcm_src_ = src;
      for (int32_t i = 0; i < cvpcm_bytes_; ++i) out[i] = static_cast<uint8_t>(i + 1);
      return cvpcm_bytes_;
    };
    engine_.on_cvpcmFin = [this](uint8_t* out) {
      fin_out_ = out;
      for (int32_t i = 0; i < fin_bytes_; ++i) out[i] = static_cast<uint8_t>(0xF0 + i);
      return fin_bytes_;
    };
  }

  TWaveFile wave_;
  FakeEngine engine_;
  // What the hooks write and return, set by a test before it calls Convert. A negative count
  // writes nothing and is returned as it is, like an engine failure.
  int32_t cvpcm_bytes_ = 0;
  int32_t fin_bytes_ = 0;
  // Starts at -1, which no array length equals, so a hook that never ran is noticed.
  int64_t out_length_at_cvpcm_ = -1;
  const uint8_t* cvpcm_out_ = nullptr;
  const int16_t* cvpcm_src_ = nullptr;
  const uint8_t* fin_out_ = nullptr;
};

TEST_F(ConvertTest, DrivesTheEngineInOrderAndKeepsWhatItWrote) {
  const Bytes samples(88200, 0);
  cvpcm_bytes_ = 7812;
  fin_bytes_ = 5;
  ASSERT_TRUE(wave_.Convert(samples.data(), 88200, 44100, 15625, 0.5f));
  // The order is part of the contract: rates, volume and filter are set before initM6258, and the
  // flush comes after the samples. The 88200 source bytes are passed to cvpcm as 44100 samples.
  EXPECT_THAT(engine_.calls,
              testing::ElementsAre("set_freq 44100 15625", "set_vol 0.5", "set_filter 0 0.0625 2 0.479999989",
                                   "initM6258", "cvpcm 44100", "cvpcmFin"));
  // The engine reads the caller's buffer directly, so that buffer must stay alive until Convert
  // returns.
  EXPECT_EQ(static_cast<const void*>(cvpcm_src_), samples.data());
  // The estimate is 88200 x 15625 / 44100 = 31250, and 2048 spare bytes are added to it.
  EXPECT_EQ(out_length_at_cvpcm_, 31250 + 2048);
  // The flush continues right behind the 7812 bytes cvpcm reported, so nothing is overwritten and
  // no gap is left.
  EXPECT_EQ(fin_out_, cvpcm_out_ + 7812);
  // OutSize is the sum of both counts, 7812 + 5, and OutData is cut to the same length.
  ASSERT_EQ(wave_.OutSize, 7817);
  ASSERT_EQ(wave_.OutData.Length(), 7817);
  EXPECT_EQ(wave_.OutData.data()[0], 1);
  EXPECT_EQ(wave_.OutData.data()[7811], static_cast<uint8_t>(7812));
  EXPECT_EQ(wave_.OutData.data()[7812], 0xF0);
  EXPECT_EQ(wave_.OutData.data()[7816], 0xF4);
}

// est = DataSize x DstRate / SrcRate, truncated, with the quotient rounded
// only once and finely enough to stay below an integer it nearly reaches.
TEST_F(ConvertTest, SizesOutputFromTheTruncatedEstimate) {
  const struct {
    int32_t data_size, src_rate, dst_rate;
    int64_t est;
  } cases[] = {
      {88200, 44100, 15625, 31250},
      {88201, 44100, 15625, 31250},   // 31250.35...
      {3, 2, 1, 1},                   // odd size: one trailing byte
      {0, 44100, 15625, 0},
      {100, 8000, 31250, 390},         // upsampling: 390.625
      {kInt32Max, 44100, 15625, 760871473},
      // Exactly 134217729 - 1/134217729: double precision rounds it to the integer above.
      {134217728, 134217729, 134217730, 134217728},
      {kInt32Max - 2048, 1, 1, kInt32Max - 2048},  // the largest estimate OutData can hold
  };
  for (const auto& c : cases) {
    TWaveFile wave;
    // Replaces the hook from SetUp, which measures the fixture's wave_ and not the local object
    // converted here.
    engine_.on_cvpcm = [&](const int16_t*, uint8_t*, int32_t) {
      out_length_at_cvpcm_ = wave.OutData.Length();
      return 0;
    };
    // The record is emptied for each case so that index 4 below is this case's cvpcm call, after
    // the three settings and the initialisation.
    engine_.calls.clear();
    // A null source works because the hook never reads it, which lets sizes near 2 GiB be tried
    // without a buffer of samples.
    ASSERT_TRUE(wave.Convert(nullptr, c.data_size, c.src_rate, c.dst_rate, 1.0f)) << c.data_size;
    EXPECT_EQ(out_length_at_cvpcm_, c.est + 2048) << c.data_size << " " << c.src_rate << " " << c.dst_rate;
    // Halving drops an odd trailing byte: 88201 bytes still give 44100 samples.
    EXPECT_EQ(engine_.calls.at(4), "cvpcm " + std::to_string(c.data_size / 2));
  }
}

// A zero source rate leaves no quotient, even for empty data, and a negative rate or size gives a
// negative estimate. At the upper end the spare bytes count too: kInt32Max - 2047 plus 2048 is one
// more than a signed 32-bit length can hold.
TEST_F(ConvertTest, RefusesAnEstimateThatIsNoCountBeforeCallingTheEngine) {
  const struct {
    int32_t data_size, src_rate, dst_rate;
  } cases[] = {
      {100, 0, 15625},
      {0, 0, 15625},
      {100, -44100, 15625},
      {100, 44100, -15625},
      {-100, 44100, 15625},
      {kInt32Max - 2047, 1, 1},
      {kInt32Max, 1, 2},
      {kInt32Max, 1, kInt32Max},
  };
  for (const auto& c : cases) {
    TWaveFile wave;
    EXPECT_FALSE(wave.Convert(nullptr, c.data_size, c.src_rate, c.dst_rate, 1.0f))
        << c.data_size << " " << c.src_rate << " " << c.dst_rate;
    EXPECT_EQ(wave.OutSize, 0);
    EXPECT_EQ(wave.OutData.Length(), 0);
  }
  // The engine is shared by all the cases, so this one check shows that none of them reached even
  // the first setting.
  EXPECT_TRUE(engine_.calls.empty());
}

// est = 31250: the flush runs only while 4 x n < est + 1024 = 32274.
TEST_F(ConvertTest, GuardStopsBeforeTheFlushOnceOutputPassesTheEstimate) {
  const Bytes samples(88200, 0);
  const struct {
    int32_t n;
    // The limit is strict: 4 x 8068 = 32272 passes and 4 x 8069 = 32276 does not. The count -1
    // would satisfy the inequality, yet it must also stop the conversion.
    bool converted;
  } cases[] = {{8068, true}, {8069, false}, {-1, false}};
  for (const auto& c : cases) {
    TWaveFile wave;
    engine_.calls.clear();
    engine_.on_cvpcm = [&](const int16_t*, uint8_t*, int32_t) { return c.n; };
    fin_bytes_ = 2;
    EXPECT_EQ(wave.Convert(samples.data(), 88200, 44100, 15625, 1.0f), c.converted) << c.n;
    if (c.converted) {
      EXPECT_EQ(engine_.calls.back(), "cvpcmFin");
      EXPECT_EQ(wave.OutSize, c.n + 2);
    } else {
      EXPECT_EQ(engine_.calls.back(), "cvpcm 44100") << c.n;
      // After a refusal OutSize holds whatever cvpcm returned, even -1, and OutData keeps its full
      // 33298 bytes. Callers must go by the return value before they use either.
      EXPECT_EQ(wave.OutSize, c.n);
      EXPECT_EQ(wave.OutData.Length(), 31250 + 2048);
    }
  }
}

// The estimate is 100, so the 3 bytes from cvpcm pass the guard (12 < 1124) and the flush does
// run. The refusal can therefore come only from its count of -5.
TEST_F(ConvertTest, NegativeFlushCountIsRefused) {
  fin_bytes_ = -5;
  cvpcm_bytes_ = 3;
  const Bytes samples(100, 0);
  EXPECT_FALSE(wave_.Convert(samples.data(), 100, 8000, 8000, 1.0f));
}

}  // namespace
