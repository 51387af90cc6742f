// Sound files of every kind the reader takes, made here with libsndfile,
// converted by `voxkiln encode` and played back by `voxkiln decode`: the
// result has the expected length, and the tone in it keeps its frequency
// and its level (scaled as the chip scales it) with little noise.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "codec/adpcm.h"
#include "run_voxkiln.h"
#include "sound_fixtures.h"
#include "tone_analysis.h"

namespace {

using test_files::TempFolder;

// Full scale in, at volume 256, reaches the accumulator's 2048, which decode
// writes at full level (times 16): a tone comes out at the level it went in.
constexpr double kDecodeScale = 1.0;
// An ADPCM source is read as the compatible program reads it: its
// accumulator times 64 / 9.
constexpr double kCompatibleScale = 2048.0 * 64.0 / 9.0 / 32768.0;
// The source has as many frames as its rate, 44100 at 44100 Hz, and the decoded length is held
// against the same second whatever rate it comes out at.
constexpr double kSeconds = 1.0;

// The tone put into one channel of the source. {0, 0} makes a silent channel, which still counts
// in the mean.
struct Channel {
  double frequency;
  double amplitude;
};

// The table fills this struct by position, so a field added or moved here has to be added or moved
// in each row of kCases too.
struct ConversionCase {
  const char* name;
  const char* extension;
  int format;  // libsndfile's; 0 for an ADPCM source, made by voxkiln itself
  int rate;
  // One entry for each channel of the source; their number becomes its channel count.
  std::vector<Channel> channels;
  std::vector<std::string> encode_arguments;
  std::vector<std::string> decode_arguments;
  const char* decoded_name;
  int decoded_rate;
  // The tone expected in the decoded sound, on its full scale.
  double frequency;
  // The mean of the channel amplitudes times kChipScale, which is 4 / 9: 0.8 and 0.2 give 0.5, and
  // 0.5 x 4 / 9 is about 0.222. Channels of 0.9, 0.9 and four of 0 give 1.8 / 6 = 0.3.
  double amplitude;
  double snr_floor_db;
  double length_tolerance_s;  // lossy codecs pad their streams
};

// Seconds either way: about 31 samples at 15625 Hz, against some 937 for kLossy.
const double kLossless = 0.002;
const double kLossy = 0.06;

const ConversionCase kCases[] = {
    {"wav_u8", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, {{440, 0.5}}, {}, {}, "out.wav", 15625, 440, 0.5 * kDecodeScale, 20, kLossless},
    {"wav_16", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, {{1000, 0.5}}, {}, {}, "out.wav", 15625, 1000, 0.5 * kDecodeScale, 20, kLossless},
    {"wav_24_stereo", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, {{1000, 0.5}, {1000, 0.5}}, {}, {}, "out.wav", 15625, 1000, 0.5 * kDecodeScale, 20, kLossless},
    {"wav_32", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 96000, {{700, 0.7}}, {}, {}, "out.wav", 15625, 700, 0.7 * kDecodeScale, 20, kLossless},
    {"wav_float_stereo_mean", ".wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, {{1000, 0.8}, {1000, 0.2}}, {}, {}, "out.wav", 15625, 1000, 0.5 * kDecodeScale, 20, kLossless},
    {"wav_double", ".wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 22050, {{600, 0.5}}, {}, {}, "out.wav", 15625, 600, 0.5 * kDecodeScale, 20, kLossless},
    {"wavex_5_1_mean", ".wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 48000,
     {{500, 0.9}, {500, 0.9}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, {}, {}, "out.wav", 15625, 500, 0.3 * kDecodeScale, 20, kLossless},
    {"stereo_channel_2", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, {{440, 0.5}, {1200, 0.3}}, {"--channel", "2"}, {}, "out.wav", 15625, 1200, 0.3 * kDecodeScale, 20, kLossless},
    {"aiff_16", ".aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 32000, {{800, 0.5}}, {}, {}, "out.wav", 15625, 800, 0.5 * kDecodeScale, 20, kLossless},
    {"flac_16_stereo", ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, {{1000, 0.5}, {1000, 0.5}}, {}, {}, "out.wav", 15625, 1000, 0.5 * kDecodeScale, 20, kLossless},
    {"flac_24_rate_7813", ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, {{500, 0.5}}, {"-r", "7813"}, {"-r", "7813"}, "out.wav", 7813, 500, 0.5 * kDecodeScale, 20, kLossless},
    {"ogg_vorbis", ".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, {{1000, 0.5}}, {}, {}, "out.wav", 15625, 1000, 0.5 * kDecodeScale, 20, kLossy},
    {"ogg_opus", ".opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, {{1000, 0.5}}, {}, {}, "out.wav", 15625, 1000, 0.5 * kDecodeScale, 20, kLossy},
    {"mp3", ".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, {{1000, 0.5}}, {}, {}, "out.wav", 15625, 1000, 0.5 * kDecodeScale, 20, kLossy},
    // An ADPCM source plays back doubled, as the compatible program reads it.
    {"adpcm_source", ".pcm", 0, 15625, {{1000, 0.5}}, {}, {}, "out.wav", 15625, 1000, 2 * 0.5 * kCompatibleScale * kDecodeScale, 20, kLossless},
    {"decoded_to_flac_at_48000", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, {{1000, 0.5}}, {}, {"--resample", "48000"}, "out.flac", 48000, 1000, 0.5 * kDecodeScale, 20, kLossless},
};

// GoogleTest finds this by the type's namespace and prints the case's name in place of the bytes
// of the struct.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, KeepsLengthFrequencyAndLevel) {
  const ConversionCase& c = GetParam();
  TempFolder folder;
  const int64_t frames = int64_t(kSeconds * c.rate);
  std::vector<std::vector<float>> channels;
  for (const Channel& channel : c.channels) {
    channels.push_back(sound_fixtures::tone(frames, c.rate, channel.frequency, channel.amplitude));
  }
  const std::string source = std::string("source") + c.extension;
  // Format 0 has no libsndfile equivalent, so the tone is written as a mono WAVE file and encoded
  // once beforehand; the encode under test then starts from ADPCM. Only the first channel is used
  // on that path.
  if (c.format != 0) {
    sound_fixtures::write_sound(folder / source, c.format, c.rate, int(channels.size()),
                                sound_fixtures::interleave(channels));
  } else {
    sound_fixtures::write_sound(folder / "made.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.rate, 1, channels[0]);
    ASSERT_EQ(run_voxkiln::voxkiln({"encode", "made.wav", "-o", source}, folder.path()).exit_code, 0);
  }

  std::vector<std::string> encode{"encode", source, "-o", "out.pcm"};
  encode.insert(encode.end(), c.encode_arguments.begin(), c.encode_arguments.end());
  const run_voxkiln::Run encoded = run_voxkiln::voxkiln(encode, folder.path());
  // Fatal, because the decode below needs the out.pcm that this run makes.
  ASSERT_EQ(encoded.exit_code, 0) << encoded.err;
  std::vector<std::string> decode{"decode", "out.pcm", "-o", c.decoded_name};
  decode.insert(decode.end(), c.decode_arguments.begin(), c.decode_arguments.end());
  const run_voxkiln::Run decoded = run_voxkiln::voxkiln(decode, folder.path());
  ASSERT_EQ(decoded.exit_code, 0) << decoded.err;
  // Success has to be silent on standard error: a warning fails the case even when the exit status
  // is 0.
  EXPECT_TRUE(encoded.err.empty() && decoded.err.empty()) << encoded.err << decoded.err;

  const sound_fixtures::SoundData out = sound_fixtures::read_sound(folder / c.decoded_name);
  EXPECT_EQ(out.rate, c.decoded_rate);
  // The length below divides the count of interleaved samples by the rate, which gives seconds
  // only for one channel.
  ASSERT_EQ(out.channels, 1);
  EXPECT_NEAR(double(out.interleaved.size()) / out.rate, kSeconds, c.length_tolerance_s);
  const tone_analysis::ToneFit fit = tone_analysis::fit_tone(out.interleaved, out.rate);
  EXPECT_NEAR(fit.frequency, c.frequency, 0.005 * c.frequency);
  // The ratio is taken in dB, so equal levels give 0 and the limit is relative: 0.25 dB is about 3
  // % of the amplitude, for loud and quiet cases alike.
  EXPECT_NEAR(20 * std::log10(fit.amplitude / c.amplitude), 0.0, 0.25) << "amplitude " << fit.amplitude;
  EXPECT_GE(fit.snr_db, c.snr_floor_db);
}

INSTANTIATE_TEST_SUITE_P(Sources, Conversion, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Decoding is exactly the chip's output: the codec's decoder from its reset
// state, its accumulator times 16 (where the codec's own samples are times
// 64 / 9), written at the ADPCM's rate as 16-bit samples to NAME.chip.wav.
TEST(Decode, WritesTheChipsOutputExactlyAtFullLevel) {
  TempFolder folder;
  test_files::Bytes bytes(5000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((i * 2654435761u) >> 13);
  test_files::WriteBytes(folder / "codes.pcm", bytes);
  const run_voxkiln::Run run = run_voxkiln::voxkiln({"decode", "codes.pcm", "-r", "10417"}, folder.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;

  std::vector<int16_t> expected(2 * bytes.size());
  voxkiln::AdpcmDecoderState decoder{};
  voxkiln::decoder_reset(decoder);
  voxkiln::decode_bytes(bytes.data(), int32_t(bytes.size()), expected.data(), decoder);
  const sound_fixtures::SoundData out = sound_fixtures::read_sound(folder / "codes.chip.wav");
  EXPECT_EQ(out.rate, 10417);
  ASSERT_EQ(out.shorts.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(out.shorts[i] % 16, 0) << "sample " << i;
    ASSERT_EQ(voxkiln::accumulator_to_sample(out.shorts[i] / 16), expected[i]) << "sample " << i;
  }
}

// --start sets the accumulator before the first code: small codes from -2
// play the chip's samples 2 lower (32 at full level), and clamp10 starts at
// -2 unless told 0, as the emulator's X68000 does.
TEST(Decode, StartsWhereAskedOrWhereTheModelsPlayersStart) {
  TempFolder folder;
  test_files::WriteBytes(folder / "small.pcm", test_files::Bytes(200, 0x19));  // +6 -6 at the smallest step
  const auto decoded = [&](std::vector<std::string> arguments, const std::string& name) {
    arguments.insert(arguments.begin(), {"decode", "small.pcm", "-f", "-o", name});
    const run_voxkiln::Run run = run_voxkiln::voxkiln(arguments, folder.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return sound_fixtures::read_sound(folder / name).shorts;
  };
  const std::vector<int16_t> chip = decoded({}, "chip.wav");
  const std::vector<int16_t> chip_low = decoded({"--start", "-2"}, "chip_low.wav");
  const std::vector<int16_t> clamp10 = decoded({"--model", "clamp10"}, "clamp10.wav");
  const std::vector<int16_t> clamp10_zero = decoded({"--model", "clamp10", "--start", "0"}, "clamp10_zero.wav");
  ASSERT_EQ(chip.size(), 400u);
  ASSERT_EQ(chip_low.size(), chip.size());
  ASSERT_EQ(clamp10.size(), chip.size());
  ASSERT_EQ(clamp10_zero.size(), chip.size());
  for (size_t i = 0; i < chip.size(); ++i) {
    ASSERT_EQ(chip_low[i], chip[i] - 32) << i;
    ASSERT_EQ(clamp10_zero[i], chip[i] * 4) << i;
    ASSERT_EQ(clamp10[i], clamp10_zero[i] - 128) << i;
  }
}

// A full-scale source decodes to full scale under its own model: a 0 dBFS
// square encoded for the chip or for clamp10 and decoded under that model
// peaks within 1 dB of 0 dBFS.
TEST(Decode, GivesFullScaleForAFullScaleSource) {
  TempFolder folder;
  std::vector<float> square(22050);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 110) % 2 ? 1.0f : -1.0f;
  sound_fixtures::write_sound(folder / "square.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, square);
  for (const std::string model : {"chip", "clamp10"}) {
    SCOPED_TRACE(model);
    ASSERT_EQ(run_voxkiln::voxkiln({"encode", "square.wav", "-f", "--model", model}, folder.path()).exit_code, 0);
    const run_voxkiln::Run run = run_voxkiln::voxkiln({"decode", "square.pcm", "--model", model}, folder.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const sound_fixtures::SoundData out = sound_fixtures::read_sound(folder / ("square." + model + ".wav"));
    int peak = 0;
    for (const int16_t s : out.shorts) peak = std::max(peak, std::abs(int{s}));
    EXPECT_GT(20 * std::log10(peak / 32768.0), -1.0) << "peak " << peak;
  }
}

// voice.pcm decodes beside the voice.wav it was made from without touching
// it, with or without -f; -f still guards the decoded file itself.
TEST(Decode, NeverReplacesTheSoundTheFileWasMadeFrom) {
  TempFolder folder;
  sound_fixtures::write_sound(folder / "voice.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1,
                              sound_fixtures::tone(44100, 44100, 440, 0.5));
  ASSERT_EQ(run_voxkiln::voxkiln({"encode", "voice.wav"}, folder.path()).exit_code, 0);
  const test_files::Bytes original = test_files::ReadBytes(folder / "voice.wav");

  const run_voxkiln::Run first = run_voxkiln::voxkiln({"decode", "voice.pcm"}, folder.path());
  EXPECT_EQ(first.exit_code, 0) << first.err;
  const run_voxkiln::Run again = run_voxkiln::voxkiln({"decode", "voice.pcm"}, folder.path());
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("voice.chip.wav"), std::string::npos) << again.err;
  const run_voxkiln::Run forced = run_voxkiln::voxkiln({"decode", "voice.pcm", "-f"}, folder.path());
  EXPECT_EQ(forced.exit_code, 0) << forced.err;

  EXPECT_EQ(test_files::ReadBytes(folder / "voice.wav"), original);
  EXPECT_EQ(sound_fixtures::read_sound(folder / "voice.chip.wav").rate, 15625);
}

// "-" as the input reads standard input and "-o -" writes standard output,
// a file or a pipe alike: the bytes are those of the named files.
TEST(StandardStreams, GiveTheBytesOfNamedFiles) {
  TempFolder folder;
  sound_fixtures::write_sound(folder / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                              sound_fixtures::tone(22050, 22050, 440, 0.5));
  ASSERT_EQ(run_voxkiln::voxkiln({"encode", "tone.wav", "-o", "named.pcm"}, folder.path()).exit_code, 0);
  ASSERT_EQ(run_voxkiln::voxkiln({"encode", "tone.wav", "-o", "seed.pcm", "--mode", "seed"}, folder.path()).exit_code,
            0);
  ASSERT_EQ(run_voxkiln::voxkiln({"decode", "named.pcm", "--format", "flac"}, folder.path()).exit_code, 0);
  const struct {
    std::vector<std::string> arguments;
    const char* input;
    const char* named;
  } cases[] = {
      {{"encode", "-", "-o", "-"}, "tone.wav", "named.pcm"},
      {{"encode", "-", "-o", "-", "--mode", "seed"}, "tone.wav", "seed.pcm"},
      {{"decode", "-", "-o", "-", "--format", "flac"}, "named.pcm", "named.chip.flac"},
  };
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  for (const auto& c : cases) {
    for (const bool through_pipe : {false, true}) {
      SCOPED_TRACE(c.arguments.front() + (through_pipe ? " through a pipe" : " from a file"));
      std::thread feeder;
      if (through_pipe) {
        feeder = std::thread([&] {
          test_files::WriteBytes(folder / "pipe", test_files::ReadBytes(folder / c.input));
        });
      }
      const run_voxkiln::Run run =
          run_voxkiln::voxkiln_reading(c.arguments, folder.path(), through_pipe ? folder / "pipe" : folder / c.input);
      if (feeder.joinable()) feeder.join();
      ASSERT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(test_files::Bytes(run.out.begin(), run.out.end()), test_files::ReadBytes(folder / c.named));
    }
  }
  // Standard input has no name to make an output's from.
  const run_voxkiln::Run unnamed = run_voxkiln::voxkiln_reading({"encode", "-"}, folder.path(), folder / "tone.wav");
  EXPECT_EQ(unnamed.exit_code, 2);
  EXPECT_NE(unnamed.err.find("voxkiln: encode: standard input (-) has no name"), std::string::npos) << unnamed.err;
}

}  // namespace
