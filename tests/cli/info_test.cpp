// voxkiln info: the figures of files whose answers are known, printed in the
// order of the files; a file that cannot be read fails alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

TEST(Info, KnownFiguresInFileOrder) {
  test_files::TempFolder folder;
  // 1024 bytes of code 8 twice: from the reset state each code takes 2 off
  // the accumulator (step 16, an eighth of it) and the step stays, so sample
  // k holds -2k until -2048 at k = 1024, where it stays. 2048 samples, 1025
  // at the limit, a mean of (-2 x (1 + ... + 1023) - 2048 x 1025) / 2048.
  test_files::WriteBytes(folder / "falling.pcm", test_files::Bytes(1024, 0x88));
  // Stereo at 48000 Hz, half a second, peak at half of full scale.
  std::vector<float> stereo(2 * 24000, 0.0f);
  stereo[777] = -0.5f;
  sound_fixtures::write_sound(folder / "half.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, stereo);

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

}  // namespace
