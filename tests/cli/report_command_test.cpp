// voxkiln report and encode --report as a user runs them: the table, the
// JSON and the picture of a file the program encoded, the picture beside
// each output of encode --report, and every refusal.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include <ostream>

#include "report/json_reader.h"
#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

using test_files::TempFolder;

// Every tone here is written at this rate, so a length in seconds fixes the frame count: 2.0 s is
// 88200 frames.
constexpr int kRate = 44100;

// Writes a mono 16-bit WAVE. The cast drops a fraction of a frame, so lengths that are not whole
// frames come out slightly short.
void write_tone(const std::string& path, double seconds) {
  const int64_t frames = static_cast<int64_t>(seconds * kRate);
  sound_fixtures::write_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1,
                              sound_fixtures::tone(frames, kRate, 700, 0.5));
}

// The width and height in a PNG's header, or {0, 0} if it is none.
std::pair<uint32_t, uint32_t> png_size(const std::string& path) {
  const test_files::Bytes bytes = test_files::ReadBytes(path);
  static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin())) return {0, 0};
  auto be32 = [&](size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
  };
  return {be32(16), be32(20)};
}

TEST(ReportCommand, TableJsonAndPictureOfAnEncodedFile) {
  TempFolder folder;
  write_tone(folder / "tone.wav", 2.0);
  // With no -o, the output is expected as tone.pcm beside the source. Both reports below read it,
  // so a failure here ends the test.
  ASSERT_EQ(run_voxkiln::voxkiln({"encode", "tone.wav", "-q"}, folder.path().string()).exit_code, 0);

  const run_voxkiln::Run table = run_voxkiln::voxkiln({"report", "tone.wav", "tone.pcm"}, folder.path().string());
  EXPECT_EQ(table.exit_code, 0) << table.err;
  EXPECT_NE(table.out.find("SNR, whole band"), std::string::npos);
  EXPECT_NE(table.out.find("clamp10"), std::string::npos);

  // One run must deliver both results: the JSON on standard output, which is parsed whole, and the
  // picture in tone.png.
  const run_voxkiln::Run json = run_voxkiln::voxkiln(
      {"report", "tone.wav", "tone.pcm", "--json", "--model", "chip", "-o", "tone.png", "--size", "1200x800"},
      folder.path().string());
  ASSERT_EQ(json.exit_code, 0) << json.err;
  const json_reader::Value value = json_reader::parse(json.out);
  EXPECT_EQ(value["adpcm"]["encoded_for"].string(), "chip");
  const json_reader::Value& chip = value["models"].array()[0];
  EXPECT_EQ(chip["model"].string(), "chip");
  // A plain tone at half scale: the chip's copy is close, and not clipped.
  EXPECT_GT(chip["snr_db"].number(), 15.0);
  EXPECT_EQ(chip["at_upper_limit"].number(), 0.0);
  EXPECT_NEAR(value["adpcm"]["seconds"].number(), 2.0, 0.01);
  // Unequal sides also catch a swap of width and height.
  EXPECT_EQ(png_size(folder / "tone.png"), (std::pair<uint32_t, uint32_t>{1200, 800}));
}

TEST(ReportCommand, EncodeReportDrawsAPictureBesideEachOutput) {
  TempFolder folder;
  write_tone(folder / "a.wav", 1.0);
  write_tone(folder / "b.wav", 0.5);
  const run_voxkiln::Run run = run_voxkiln::voxkiln({"encode", "a.wav", "b.wav", "--report", "-q"}, folder.path().string());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(png_size(folder / "a.report.png"), (std::pair<uint32_t, uint32_t>{1600, 1000}));
  EXPECT_EQ(png_size(folder / "b.report.png"), (std::pair<uint32_t, uint32_t>{1600, 1000}));

  // An existing picture is kept without -f, and its file is not converted.
  test_files::WriteBytes(folder / "a.report.png", {1, 2, 3});
  std::filesystem::remove(folder / "a.pcm");
  const run_voxkiln::Run again = run_voxkiln::voxkiln({"encode", "a.wav", "--report", "-q"}, folder.path().string());
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("a.report.png"), std::string::npos) << again.err;
  EXPECT_EQ(test_files::ReadBytes(folder / "a.report.png"), (test_files::Bytes{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(folder / "a.pcm"));
}

// One command line and its expected outcome. The name becomes part of the test's name, so it must
// be unique and hold only letters and digits.
struct RefusalCase {
  const char* name;
  std::vector<std::string> arguments;
  // The cases expect 1 for a file that cannot be used or overwritten, 2 for a bad option value,
  // and 0 where the report is made with a note.
  int exit_code;
  const char* message;  // part of standard error, or of standard output for exit 0
};

// Printed as its name in test lists and failures.
inline void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ReportRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Each case runs in a folder holding tone.wav (2 s), tone.pcm (its ADPCM),
// short.wav (0.2 s), slow.pcm (tone.wav at 7813 Hz), low.wav (200 Hz),
// garbage.wav (text), empty.pcm (0 bytes) and old.png (3 bytes).
TEST_P(ReportRefusal, ClearMessageAndNoDamage) {
  const RefusalCase& c = GetParam();
  TempFolder folder;
  write_tone(folder / "tone.wav", 2.0);
  write_tone(folder / "short.wav", 0.2);
  ASSERT_EQ(run_voxkiln::voxkiln({"encode", "tone.wav", "-q"}, folder.path().string()).exit_code, 0);
  ASSERT_EQ(run_voxkiln::voxkiln({"encode", "tone.wav", "-r", "7813", "-o", "slow.pcm", "-q"}, folder.path().string())
                .exit_code,
            0);
  sound_fixtures::write_sound(folder / "low.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 200, 1,
                              sound_fixtures::tone(100, 200, 30, 0.5));
  test_files::WriteBytes(folder / "empty.pcm", {});
  const std::string words = "no sound in here, only words\n";
  test_files::WriteBytes(folder / "garbage.wav", test_files::Bytes(words.begin(), words.end()));
  test_files::WriteBytes(folder / "old.png", {1, 2, 3});

  std::vector<std::string> arguments{"report"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const run_voxkiln::Run run = run_voxkiln::voxkiln(arguments, folder.path().string());
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  const std::string& text = c.exit_code == 0 ? run.out : run.err;
  EXPECT_NE(text.find(c.message), std::string::npos) << text;
  EXPECT_EQ(test_files::ReadBytes(folder / "old.png"), (test_files::Bytes{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportRefusal,
    ::testing::Values(
        RefusalCase{"EmptyAdpcm", {"tone.wav", "empty.pcm"}, 1, "empty.pcm: is empty"},
        RefusalCase{"MissingSource", {"nothing.wav", "tone.pcm"}, 1, "nothing.wav: "},
        RefusalCase{"UnreadableSource", {"garbage.wav", "tone.pcm"}, 1, "garbage.wav: "},
        RefusalCase{"ArgumentsSwapped", {"tone.pcm", "tone.wav"}, 1, "tone.wav: is a sound file, not ADPCM"},
        RefusalCase{"PictureExists", {"tone.wav", "tone.pcm", "-o", "old.png"}, 1, "old.png: exists"},
        RefusalCase{"PictureIsTheAdpcm", {"tone.wav", "tone.pcm", "-o", "tone.pcm", "-f"}, 1, "tone.pcm: is the ADPCM file"},
        RefusalCase{"BadSize", {"tone.wav", "tone.pcm", "--size", "20x20"}, 2, "--size: 20x20 is not a picture size"},
        RefusalCase{"BadModel", {"tone.wav", "tone.pcm", "--model", "mame"}, 2, "mame"},
        RefusalCase{"SourceMuchShorter", {"short.wav", "tone.pcm"}, 0, "note: the source lasts 0.20 s"},
        // Made at 7813 Hz: measured there without -r, refused at a rate
        // given that does not fit, measured at one that does.
        RefusalCase{"RateFoundByLength", {"tone.wav", "slow.pcm"}, 0,
                    "note: measured at 7813 Hz, where the ADPCM lasts as long as the source"},
        RefusalCase{"RateGivenDoesNotFit", {"tone.wav", "slow.pcm", "-r", "15625"}, 1,
                    "slow.pcm: lasts 1.00 s at 15625 Hz but the source 2.00 s; at 7813 Hz it lasts as long as "
                    "the source: give -r 7813"},
        RefusalCase{"RateGivenFits", {"tone.wav", "slow.pcm", "-r", "7813"}, 0, "at 7813 Hz, encoded for"},
        RefusalCase{"RateBeyond64TimesTheSource", {"low.wav", "tone.pcm"}, 1,
                    "low.wav: cannot convert 200 Hz to 15625 Hz: at most 64 times the source's rate"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
