// --nibble-order: a file written with the high nibble first is read back as
// the low-first file is by every command that reads ADPCM, and is what sox's
// "vox" reader (which reads the high nibble first) decodes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

using test_files::Bytes;
using test_files::TempFolder;

class NibbleOrderTest : public testing::Test {
 protected:
  void SetUp() override {
    sound_fixtures::write_sound(folder_ / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 15625, 1,
                                sound_fixtures::tone(3125, 15625, 440.0, 0.5));
    ASSERT_EQ(voxkiln({"encode", "tone.wav", "-o", "low.pcm"}).exit_code, 0);
    ASSERT_EQ(voxkiln({"encode", "tone.wav", "-o", "high.pcm", "--nibble-order", "high"}).exit_code, 0);
  }
  run_voxkiln::Run voxkiln(const std::vector<std::string>& arguments) {
    return run_voxkiln::voxkiln(arguments, folder_.path());
  }
  TempFolder folder_;
};

TEST_F(NibbleOrderTest, HighFirstIsEachByteSwappedAndEveryReaderTakesItBack) {
  const Bytes low = test_files::ReadBytes(folder_ / "low.pcm");
  Bytes high = test_files::ReadBytes(folder_ / "high.pcm");
  ASSERT_EQ(high.size(), low.size());
  for (uint8_t& byte : high) byte = static_cast<uint8_t>((byte << 4) | (byte >> 4));
  EXPECT_EQ(high, low);

  // Each reader: the low file as it is, the high one with its order named
  // (and, unnamed, read as something else).
  const std::vector<std::vector<std::string>> kReaders = {
      {"decode", "-o", "-"}, {"info", "--json"}, {"report", "tone.wav", "--json"}};
  for (const std::vector<std::string>& reader : kReaders) {
    auto run = [&](const std::string& file, std::vector<std::string> extra) {
      std::vector<std::string> arguments = reader;
      arguments.push_back(file);
      arguments.insert(arguments.end(), extra.begin(), extra.end());
      const run_voxkiln::Run result = voxkiln(arguments);
      EXPECT_EQ(result.exit_code, 0) << reader[0] << " " << file << ": " << result.err;
      std::string out = result.out;
      for (size_t at = out.find("high.pcm"); at != std::string::npos; at = out.find("high.pcm")) out.replace(at, 8, "low.pcm");
      return out;
    };
    const std::string expected = run("low.pcm", {});
    EXPECT_EQ(run("high.pcm", {"--nibble-order", "high"}), expected) << reader[0];
    EXPECT_NE(run("high.pcm", {}), expected) << reader[0];
  }
}

std::optional<std::string> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  for (size_t start = 0; start <= folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// The signal-to-noise ratio in dB of decoded against source, decoded taken
// at the gain that fits best (sox's decoder has a scale of its own).
double snr_db(const std::vector<float>& source, const std::vector<float>& decoded) {
  const size_t n = std::min(source.size(), decoded.size());
  double sd = 0, dd = 0;
  for (size_t i = 0; i < n; ++i) sd += source[i] * decoded[i], dd += decoded[i] * decoded[i];
  const double gain = dd > 0 ? sd / dd : 0.0;
  double signal = 0, noise = 0;
  for (size_t i = 0; i < n; ++i) {
    signal += source[i] * source[i];
    noise += (source[i] - gain * decoded[i]) * (source[i] - gain * decoded[i]);
  }
  return 10 * std::log10(signal / noise);
}

TEST_F(NibbleOrderTest, SoxDecodesTheHighFirstFile) {
  const std::optional<std::string> sox = find_program("sox");
  if (!sox) GTEST_SKIP() << "sox is not installed";
  for (const char* name : {"low", "high"}) {
    const run_voxkiln::Run run = run_voxkiln::run(
        *sox, {"-t", "vox", "-e", "oki-adpcm", "-r", "15625", std::string(name) + ".pcm", std::string(name) + ".sox.wav"},
        folder_.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
  }
  const std::vector<float> source = sound_fixtures::read_sound(folder_ / "tone.wav").interleaved;
  // sox's decoder is not the chip's (one rounding of the difference instead
  // of four terms) but follows the same codes closely (about 34 dB here); in
  // the wrong order they are mostly noise (about 3 dB).
  EXPECT_GT(snr_db(source, sound_fixtures::read_sound(folder_ / "high.sox.wav").interleaved), 25.0);
  EXPECT_LT(snr_db(source, sound_fixtures::read_sound(folder_ / "low.sox.wav").interleaved), 10.0);
}

}  // namespace
