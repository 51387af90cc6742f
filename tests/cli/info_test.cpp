// voxkiln info: the figures of files whose answers are known, printed in the
// order of the files; a file that cannot be read fails alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/json_reader.h"
#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

// falling.pcm (known ADPCM figures, below) and half.wav (stereo, 48000 Hz,
// half a second, peak at half of full scale).
void write_known_files(const test_files::TempFolder& folder) {
  // 1024 bytes of code 8 twice: from the reset state each code takes 2 off
  // the accumulator (step 16, an eighth of it) and the step stays, so sample
  // k holds -2k until -2048 at k = 1024, where it stays. 2048 samples, 1025
  // at the limit, a mean of (-2 x (1 + ... + 1023) - 2048 x 1025) / 2048.
  test_files::WriteBytes(folder / "falling.pcm", test_files::Bytes(1024, 0x88));
  // Stereo at 48000 Hz, half a second, peak at half of full scale.
  std::vector<float> stereo(2 * 24000, 0.0f);
  stereo[777] = -0.5f;
  sound_fixtures::write_sound(folder / "half.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, stereo);
}

TEST(Info, KnownFiguresInFileOrder) {
  test_files::TempFolder folder;
  write_known_files(folder);
  const run_voxkiln::Run run = run_voxkiln::voxkiln({"info", "falling.pcm", "absent.wav", "half.wav"}, folder.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out,
            "falling.pcm\n"
            "  format     MSM6258 ADPCM, 1024 bytes (2048 samples)\n"
            "  length     0.131 s at 15625 Hz\n"
            "             0.197 s at 10417 Hz\n"
            "             0.262 s at 7813 Hz\n"
            "             0.393 s at 5208 Hz\n"
            "             0.524 s at 3906 Hz\n"
            "  peak       2048 of 2048 (0.0 dBFS)\n"
            "  at limits  1025 samples at -2048 or 2047 (50.05 %)\n"
            "  DC offset  -1536.5 (-75.02 % of full scale)\n"
            // Falling by 2 a sample: the leak holds it near -46; the other
            // clamps act from -2048, -512 (from -2), -1024 and below -2047 on.
            "  no clamp   in leaky, unclamped\n"
            "  clamp acts in chip (1024 samples), clamp10 (1793 samples), mdx (1536 samples), x68sound (1025 samples)\n"
            "half.wav\n"
            "  format     WAV (Microsoft), Signed 16 bit PCM\n"
            "  rate       48000 Hz\n"
            "  channels   2\n"
            "  length     0.500 s (24000 frames)\n"
            "  peak       -6.0 dBFS\n");
  EXPECT_EQ(run.err,
            "voxkiln: absent.wav: no such file\n"
            "voxkiln: 1 of 3 files failed; 2 read\n");
}

// The same figures as JSON, at full precision, in file order on any number
// of jobs; the file that failed is left out and named on standard error.
TEST(Info, JsonHoldsTheSameFigures) {
  test_files::TempFolder folder;
  write_known_files(folder);
  for (const char* jobs : {"1", "3"}) {
    const run_voxkiln::Run run =
        run_voxkiln::voxkiln({"info", "--json", "-j", jobs, "falling.pcm", "absent.wav", "half.wav"}, folder.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("voxkiln: absent.wav: no such file"), std::string::npos) << run.err;
    const json_reader::Value value = json_reader::parse(run.out);
    ASSERT_EQ(value.array().size(), 2u);
    const json_reader::Value& adpcm = value.array()[0];
    EXPECT_EQ(adpcm["name"].string(), "falling.pcm");
    EXPECT_EQ(adpcm["kind"].string(), "adpcm");
    EXPECT_EQ(adpcm["bytes"].number(), 1024);
    EXPECT_EQ(adpcm["samples"].number(), 2048);
    EXPECT_EQ(adpcm["lengths"].array()[2]["rate_hz"].number(), 7813);
    EXPECT_DOUBLE_EQ(adpcm["lengths"].array()[2]["seconds"].number(), 2048.0 / 7813);
    EXPECT_EQ(adpcm["peak_accumulator"].number(), 2048);
    EXPECT_EQ(adpcm["at_limits"].number(), 1025);
    EXPECT_DOUBLE_EQ(adpcm["dc_offset_accumulator"].number(), (-2.0 * 1023 * 1024 / 2 - 2048.0 * 1025) / 2048);
    const json_reader::Value& sound = value.array()[1];
    EXPECT_EQ(sound["name"].string(), "half.wav");
    EXPECT_EQ(sound["kind"].string(), "sound");
    EXPECT_EQ(sound["container"].string(), "WAV (Microsoft)");
    EXPECT_EQ(sound["rate_hz"].number(), 48000);
    EXPECT_EQ(sound["channels"].number(), 2);
    EXPECT_EQ(sound["frames"].number(), 24000);
    EXPECT_NEAR(sound["peak_dbfs"].number(), -6.0206, 1e-3);
  }
}

}  // namespace
