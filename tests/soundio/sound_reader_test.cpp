// The sound-file reader: every container and width libsndfile writes comes
// back as the exact mean of its channels (or the channel asked for) on
// libsndfile's float scale; damaged, foreign and oversized files are
// refused with a message that says what is wrong; a truncated file is
// refused unless asked for, a stream read to its end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sound_fixtures.h"
#include "soundio/byte_reader.h"
#include "soundio/sound_reader.h"
#include "soundio/soundio_error.h"

namespace soundio = voxkiln::soundio;

namespace {

using test_files::TempFolder;

struct ReadCase {
  const char* name;
  int format;
  int rate;
  int channels;
  int bits;  // the width the test values are made to fit
};

// No width is above 24 bits, what a float's significand holds, so each value survives conversion
// to float unchanged and the test can compare without a tolerance.
const ReadCase kReadCases[] = {
    {"wav_u8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, 8},
    {"wav_16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 16},
    {"wav_24_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 24},
    {"wav_32_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 96000, 2, 16},
    {"wav_float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, 24},
    {"wav_double_stereo", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 22050, 2, 24},
    {"wavex_16_surround", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 48000, 6, 16},
    {"aiff_16_stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 32000, 2, 16},
    {"flac_16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1, 16},
    {"flac_24_surround", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 6, 24},
};

// Distinct values per channel and frame that fit `bits`, on libsndfile's
// 32-bit integer scale.
int32_t test_value(int64_t frame, int channel, int bits) {
  // The remainder lies in 0..range-1, is centred on zero and then scaled to the top bits. For 8
  // bits, frame 1, channel 0: 7919 % 256 = 239, minus 128 is 111, times 2^24 is 1862270976.
  // Working in 64 bits keeps the intermediate steps from overflowing.
  const int64_t range = int64_t{1} << bits;
  const int64_t value = (frame * 7919 + channel * 104729) % range - range / 2;
  return static_cast<int32_t>(value * (int64_t{1} << (32 - bits)));
}

// GoogleTest finds this by argument-dependent lookup; without it, a failing case's parameter would
// be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class SoundReaderFormats : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SoundReaderFormats, GivesTheChannelMeanOrTheChosenChannelExactly) {
  const ReadCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder / (std::string(c.name) + ".snd");
  const int64_t frames = 3001;
  std::vector<int32_t> values;
  for (int64_t i = 0; i < frames; ++i) {
    for (int ch = 0; ch < c.channels; ++ch) values.push_back(test_value(i, ch, c.bits));
  }
  const int subtype = c.format & SF_FORMAT_SUBMASK;
  if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
    // Float encodings store samples as they are given, with no scaling.
    std::vector<float> floats;
    for (const int32_t value : values) floats.push_back(static_cast<float>(value) / 2147483648.0f);
    sound_fixtures::write_sound(path, c.format, c.rate, c.channels, floats);
  } else {
    sound_fixtures::write_sound_int(path, c.format, c.rate, c.channels, values);
  }

  const soundio::MonoSound mixed = soundio::read_sound(path);
  EXPECT_EQ(mixed.info.rate, c.rate);
  EXPECT_EQ(mixed.info.channels, c.channels);
  ASSERT_EQ(mixed.info.frames, frames);
  ASSERT_EQ(mixed.samples.size(), size_t(frames));
  double peak = 0;
  for (int64_t i = 0; i < frames; ++i) {
    double sum = 0;
    for (int ch = 0; ch < c.channels; ++ch) {
      const double value = values[size_t(i * c.channels + ch)] / 2147483648.0;
      sum += value;
      peak = std::max(peak, std::fabs(value));
    }
    ASSERT_EQ(mixed.samples[size_t(i)], static_cast<float>(sum / c.channels)) << "frame " << i;
  }
  EXPECT_EQ(mixed.peak, static_cast<float>(peak));

  soundio::SoundReadOptions last;
  last.channel = c.channels;
  const soundio::MonoSound chosen = soundio::read_sound(path, last);
  for (int64_t i = 0; i < frames; i += 97) {
    ASSERT_EQ(chosen.samples[size_t(i)], static_cast<float>(values[size_t(i * c.channels + c.channels - 1)]) / 2147483648.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundReaderFormats, ::testing::ValuesIn(kReadCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A file the reader must refuse, and the words its message must hold.
struct Refusal {
  const char* name;
  test_files::Bytes content;  // written as "source.wav"; empty: see setup
  const char* reason;
};

test_files::Bytes text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A canonical 44-byte WAVE header for 16-bit mono with the given rate and
// data size, followed by data_bytes_present bytes of zeros.
test_files::Bytes wave_header(uint32_t rate, uint32_t data_size, size_t data_bytes_present) {
  test_files::Bytes b;
  b.reserve(44 + data_bytes_present);
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  tag("RIFF"); u32(36 + data_size); tag("WAVE");
  tag("fmt "); u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
  tag("data"); u32(data_size);
  b.resize(b.size() + data_bytes_present);
  return b;
}

TEST(SoundReaderRefusals, NameWhatIsWrong) {
  const Refusal refusals[] = {
      {"empty_file", {}, "is empty (0 bytes)"},
      {"text", text_bytes("just some notes, not a sound\n"), "unknown format"},
      {"riff_cut_short", text_bytes("RIFF\x24\x00\x00\x00WAVEfm"), "sound file"},
      {"no_format_chunk", text_bytes(std::string("RIFF\x0c\x00\x00\x00WAVEdata\x00\x00\x00\x00", 20)), "sound file"},
      {"zero_rate", wave_header(0, 100, 100), "sound file"},
  };
  TempFolder folder;
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    const std::string path = folder / (std::string(r.name) + ".wav");
    test_files::WriteBytes(path, r.content);
    try {
      soundio::read_sound(path);
      ADD_FAILURE() << "read without complaint";
    } catch (const soundio::FileError& error) {
      EXPECT_EQ(error.file(), path);
      EXPECT_NE(std::string(error.what()).find(r.reason), std::string::npos) << error.what();
    }
  }
}

TEST(SoundReaderRefusals, FoldersMissingFilesMissingChannelsAndLongFiles) {
  TempFolder folder;
  const std::string stereo = folder / "stereo.wav";
  sound_fixtures::write_sound(stereo, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 2, std::vector<float>(2 * 1000, 0.25f));
  std::filesystem::create_directory(folder / "folder.wav");
  // The file holds 1000 stereo frames from 2000 floats, so channel 3 and a limit of 999 frames
  // each miss by one.
  soundio::SoundReadOptions third_channel;
  third_channel.channel = 3;
  soundio::SoundReadOptions short_limit;
  short_limit.max_frames = 999;
  const struct {
    std::string path;
    soundio::SoundReadOptions options;
    const char* reason;
  } cases[] = {
      {folder / "folder.wav", {}, "is a folder"},
      {folder / "absent.wav", {}, "no such file"},
      {stereo, third_channel, "has 2 channels, so there is no channel 3"},
      {stereo, short_limit, "too long: more than 999 frames"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    try {
      soundio::read_sound(c.path, c.options);
      ADD_FAILURE() << "read without complaint";
    } catch (const soundio::FileError& error) {
      EXPECT_EQ(error.file(), c.path);
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
  // One frame under the limit is read.
  short_limit.max_frames = 1000;
  // The limit is inclusive: 1000 frames pass at 1000, while 999 was refused above.
  EXPECT_EQ(soundio::read_sound(stereo, short_limit).samples.size(), 1000u);
}

// Files that end before the length their header states, and files whose
// stated length is only an estimate or a streaming writer's placeholder:
// the first are refused unless keep_truncated, the others always read.
struct LengthCase {
  const char* name;
  int format;          // libsndfile's code of the full file; 0: a hand-made WAVE
  uint32_t data_size;  // the hand-made WAVE's stated data size
  double kept;         // the share of the file's bytes kept
  const char* refusal; // nullptr: read without keep_truncated
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

constexpr int kFrames = 22050;

const LengthCase kLengthCases[] = {
    {"wave_cut", 0, 2 * kFrames, 0.33, "truncated: its data chunk states 44100 bytes of samples, but the file ends after 14523 (32.9 %)"},
    {"aiff_cut", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 0, 0.5, "truncated: its data chunk states 66150 bytes"},
    {"flac_cut", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0, 0.5, "truncated: its stream info states 22050 frames, but the file ends after"},
    {"mp3_cut", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0, 0.5, "truncated or damaged: its Xing header states 22050 frames, but only"},
    {"wave_placeholder_0x7ffff000", 0, 0x7ffff000u, 1.0, nullptr},
    {"wave_placeholder_0xffffffff", 0, 0xffffffffu, 1.0, nullptr},
    {"wave_placeholder_0", 0, 0, 1.0, nullptr},
};

class SoundReaderLengths : public ::testing::TestWithParam<LengthCase> {};

// Reads bytes as a file, or through a FIFO a thread writes them into.
soundio::MonoSound read_bytes_as(const TempFolder& folder, const std::string& name, const test_files::Bytes& bytes,
                                 bool through_fifo, const soundio::SoundReadOptions& options = {}) {
  const std::string path = folder / name;
  std::filesystem::remove(path);
  if (!through_fifo) {
    test_files::WriteBytes(path, bytes);
    return soundio::read_sound(path, options);
  }
  // A reader that refuses the stream early leaves the writer a broken pipe.
  signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::thread writer([&] {
    try {
      test_files::WriteBytes(path, bytes);
    } catch (const std::exception&) {
      // The reader refused the stream before its end.
    }
  });
  struct Join {
    std::thread& writer;
    ~Join() { writer.join(); }
  } join{writer};
  return soundio::read_sound(path, options);
}

// The same bytes are judged the same way as a file and as a stream: a size
// the header states is held against either, a placeholder against neither.
TEST_P(SoundReaderLengths, RefuseATruncatedFileUnlessAskedAndNeverAnEstimate) {
  const LengthCase& c = GetParam();
  TempFolder folder;
  const std::string full = folder / "full";
  test_files::Bytes bytes;
  if (c.format != 0) {
    sound_fixtures::write_sound(full, c.format, kFrames, 1, sound_fixtures::tone(kFrames, kFrames, 440, 0.5));
    bytes = test_files::ReadBytes(full);
  } else {
    bytes = wave_header(kFrames, c.data_size, 2 * kFrames);
  }
  bytes.resize(static_cast<size_t>(c.kept * static_cast<double>(bytes.size())));
  for (const bool through_fifo : {false, true}) {
    SCOPED_TRACE(through_fifo ? "through a FIFO" : "as a file");
    soundio::SoundReadOptions keep;
    keep.keep_truncated = true;
    const size_t kept_frames = read_bytes_as(folder, c.name, bytes, through_fifo, keep).samples.size();
    if (c.format == 0 && c.kept == 1.0) {
      EXPECT_EQ(kept_frames, size_t{kFrames});
    }
    EXPECT_GT(kept_frames, 0u);
    EXPECT_LT(kept_frames, c.format == 0 ? kFrames + 1u : size_t{kFrames});
    if (c.refusal == nullptr) {
      EXPECT_EQ(read_bytes_as(folder, c.name, bytes, through_fifo).samples.size(), kept_frames);
      continue;
    }
    try {
      read_bytes_as(folder, c.name, bytes, through_fifo);
      ADD_FAILURE() << "read without complaint";
    } catch (const soundio::FileError& error) {
      EXPECT_EQ(error.file(), folder / c.name);
      EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SoundReaderLengths, ::testing::ValuesIn(kLengthCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A pipe is read to its end whatever its header states: a writer that cannot
// seek back leaves a placeholder there, which is no length. A FLAC stream,
// which libsndfile cannot read without seeking, is read too.
TEST(SoundReaderPipes, ReadToTheirEndWhateverTheHeaderStates) {
  TempFolder folder;
  sound_fixtures::write_sound(folder / "full.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kFrames, 1,
                              sound_fixtures::tone(3 * kFrames, kFrames, 440, 0.5));
  sound_fixtures::write_sound(folder / "full.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, kFrames, 1,
                              sound_fixtures::tone(3 * kFrames, kFrames, 440, 0.5));
  const struct {
    const char* name;
    test_files::Bytes bytes;
    size_t frames;
  } cases[] = {
      {"wave_0x7ffff000", wave_header(kFrames, 0x7ffff000u, 2 * 3 * kFrames), 3 * kFrames},
      {"wave_0xffffffff", wave_header(kFrames, 0xffffffffu, 2 * 3 * kFrames), 3 * kFrames},
      {"wave_0", wave_header(kFrames, 0, 2 * 3 * kFrames), 3 * kFrames},
      // A stated size short of the data is what libsndfile reads.
      {"wave_1000", wave_header(kFrames, 1000, 2 * 3 * kFrames), 500},
      {"flac", test_files::ReadBytes(folder / "full.flac"), 3 * kFrames},
      // CAF is read by seeking, as FLAC is: copied first too.
      {"caf", test_files::ReadBytes(folder / "full.caf"), 3 * kFrames},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / c.name;
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::thread writer([&] { test_files::WriteBytes(path, c.bytes); });
    size_t frames = 0;
    try {
      frames = soundio::read_sound(path).samples.size();
    } catch (const soundio::FileError& error) {
      ADD_FAILURE() << error.what();
    }
    writer.join();
    EXPECT_EQ(frames, c.frames);
  }
}

// A FLAC or CAF stream is copied to a file before it is read; one that only
// starts like one, or states more frames than are taken, is refused from its
// head, before a byte of it is copied.
TEST(SoundReaderPipes, RefuseABadFlacStreamBeforeCopyingIt) {
  TempFolder folder;
  sound_fixtures::write_sound(folder / "full.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kFrames, 1,
                              sound_fixtures::tone(kFrames, kFrames, 440, 0.5));
  test_files::Bytes fake = {'f', 'L', 'a', 'C'};
  fake.resize(size_t{1} << 20, 0x5A);
  soundio::SoundReadOptions short_limit;
  short_limit.max_frames = kFrames - 1;
  const struct {
    const char* name;
    test_files::Bytes bytes;
    soundio::SoundReadOptions options;
    const char* refusal;
  } cases[] = {
      {"fake", fake, {}, "damaged header: starts as FLAC, but its stream info is missing or malformed"},
      {"fake_caf", {'c', 'a', 'f', 'f', 0, 2, 0, 0, 'd', 'e', 's', 'c'}, {}, "damaged header: starts as CAF"},
      {"too_long", test_files::ReadBytes(folder / "full.flac"), short_limit,
       "too long: its stream info states 22050 frames, more than 22049"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      read_bytes_as(folder, c.name, c.bytes, true, c.options);
      ADD_FAILURE() << "read without complaint";
    } catch (const soundio::FileError& error) {
      EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
    }
  }
}

TEST(ByteReader, ReadsWholeFilesUpToItsLimit) {
  TempFolder folder;
  test_files::Bytes bytes(3 * 1024 * 1024 + 5);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 31 + (i >> 11));
  const std::string path = folder / "codes.pcm";
  test_files::WriteBytes(path, bytes);
  EXPECT_EQ(soundio::read_bytes(path), bytes);
  EXPECT_EQ(soundio::read_bytes(path, int64_t(bytes.size())), bytes);
  try {
    soundio::read_bytes(path, int64_t(bytes.size()) - 1);
    ADD_FAILURE() << "read past its limit";
  } catch (const soundio::FileError& error) {
    EXPECT_NE(std::string(error.what()).find("too large"), std::string::npos) << error.what();
  }
}

}  // namespace
