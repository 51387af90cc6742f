// Sound files made in memory: each container reads back through libsndfile
// with exactly the samples and the rate it was given; names map to
// containers by their extension.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound_fixtures.h"
#include "soundio/file_kind.h"
#include "soundio/sound_writer.h"

namespace soundio = voxkiln::soundio;

namespace {

using soundio::SoundContainer;

TEST(SoundWriter, EveryContainerReadsBackExactly) {
  std::vector<int16_t> samples;
  // 7919 is odd, so it shares no factor with 65536 and the 20000 values are all different: -32768,
  // then -24849, and so on. The largest product, 19999 * 7919, still fits in an int.
  for (int i = 0; i < 20000; ++i) samples.push_back(int16_t((i * 7919) % 65536 - 32768));
  samples.push_back(32767);
  samples.push_back(-32768);
  test_files::TempFolder folder;
  for (const SoundContainer container : {SoundContainer::kWav, SoundContainer::kFlac, SoundContainer::kAiff}) {
    const std::string path = folder / ("out" + std::string(soundio::container_extension(container)));
    SCOPED_TRACE(path);
    test_files::WriteBytes(path, soundio::render_sound(samples, 10417, container, path));
    const sound_fixtures::SoundData data = sound_fixtures::read_sound(path);
    EXPECT_EQ(data.rate, 10417);
    EXPECT_EQ(data.channels, 1);
    // Compared with no tolerance, so a container that lost even the lowest bit of a sample would
    // fail.
    EXPECT_EQ(data.shorts, samples);
  }
}

// A WAVE file written in pieces, its header first, is the file written whole.
TEST(SoundWriter, AWaveHeaderThenItsSamplesIsTheWholeFile) {
  for (const size_t count : {size_t{1}, size_t{1001}}) {
    std::vector<int16_t> samples(count);
    // The product is taken before the shift, and the cast keeps its bits 16 to 31: i = 0 gives 0,
    // i = 1 gives 0x9E37, which is -25033.
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(i * 2654435761u >> 16);
    // The header is made from the count alone, before any sample is appended.
    std::vector<uint8_t> pieces = soundio::wave_header(static_cast<int64_t>(count), 15625, "x.wav");
    for (const int16_t sample : samples) {
      // WAVE data is little-endian, so the low byte goes first: -25033 is appended as 0x37, 0x9E.
      pieces.push_back(static_cast<uint8_t>(sample));
      pieces.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
    EXPECT_EQ(pieces, soundio::render_sound(samples, 15625, SoundContainer::kWav, "x.wav")) << count;
  }
}

TEST(FileKind, ByExtensionInAnyCase) {
  using soundio::InputKind;
  EXPECT_EQ(soundio::input_kind("a/b/Kick.PCM"), InputKind::kAdpcm);
  EXPECT_EQ(soundio::input_kind("kick.adp"), InputKind::kAdpcm);
  EXPECT_EQ(soundio::input_kind("sine.ADPCM"), InputKind::kAdpcm);
  // Only the last extension counts.
  EXPECT_EQ(soundio::input_kind("kick.pcm.wav"), InputKind::kSound);
  EXPECT_EQ(soundio::input_kind("pcm"), InputKind::kSound);
  // A dot in a folder's name starts no extension.
  EXPECT_EQ(soundio::input_kind("dir.pcm/kick"), InputKind::kSound);
  EXPECT_EQ(soundio::input_kind(".pcm"), InputKind::kSound);  // a hidden file with no extension

  EXPECT_EQ(soundio::container_for_path("x.WAV"), SoundContainer::kWav);
  EXPECT_EQ(soundio::container_for_path("x.Flac"), SoundContainer::kFlac);
  EXPECT_EQ(soundio::container_for_path("x.aif"), SoundContainer::kAiff);
  EXPECT_EQ(soundio::container_for_path("x.aiff"), SoundContainer::kAiff);
  // An unknown extension yields no container, whereas input_kind falls back to kSound.
  EXPECT_EQ(soundio::container_for_path("x.ogg"), std::nullopt);
  EXPECT_EQ(soundio::container_for_path("wav"), std::nullopt);
}

}  // namespace
