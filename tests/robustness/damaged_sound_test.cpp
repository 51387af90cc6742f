// voxkiln info and encode on sound files cut short or damaged at many points,
// in every container libsndfile reads: each ends with status 0 or 1, never a
// crash or a sanitizer's report, and what it says on standard error is the
// program's own lines naming the file. Ogg Vorbis files damaged in their
// headers are among them: libsndfile leaks its Vorbis decoder's set-up when
// it refuses one (scripts/lsan-suppressions.txt).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

using test_files::Bytes;
using test_files::TempFolder;

struct Container {
  const char* name;
  const char* extension;
  int format;
};

void PrintTo(const Container& c, std::ostream* os) { *os << c.name; }

const Container kContainers[] = {
    {"wave", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"aiff", ".aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
    {"flac", ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {"ogg_vorbis", ".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {"mp3", ".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
};

// Every line of standard error is the program's.
void ExpectOwnLines(const std::string& err) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("voxkiln: ", 0), 0u) << line;
}

class DamagedSound : public ::testing::TestWithParam<Container> {};

TEST_P(DamagedSound, EndsCleanlyWithTheProgramsOwnMessages) {
  const Container& c = GetParam();
  TempFolder folder;
  const std::string full = folder / (std::string("full") + c.extension);
  sound_fixtures::write_sound(full, c.format, 22050, 1, sound_fixtures::tone(22050, 22050, 440, 0.5));
  const Bytes bytes = test_files::ReadBytes(full);

  // Cut at the first bytes, inside the headers and through the data; and
  // the whole file with a run of bytes overwritten at the same points.
  std::vector<std::string> inputs;
  for (const size_t at : {size_t{12}, size_t{60}, size_t{200}, bytes.size() / 3, bytes.size() - 1}) {
    const std::string cut = "cut_" + std::to_string(at) + c.extension;
    test_files::WriteBytes(folder / cut, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at)));
    Bytes damaged = bytes;
    for (size_t i = at; i < std::min(bytes.size(), at + 24); ++i) damaged[i] ^= 0xA5;
    const std::string hit = "damaged_" + std::to_string(at) + c.extension;
    test_files::WriteBytes(folder / hit, damaged);
    inputs.insert(inputs.end(), {cut, hit});
  }
  std::vector<std::string> info{"info"};
  info.insert(info.end(), inputs.begin(), inputs.end());
  std::vector<std::string> encode{"encode", "-d", "."};
  encode.insert(encode.end(), inputs.begin(), inputs.end());
  for (const auto& arguments : {info, encode}) {
    SCOPED_TRACE(arguments.front());
    const run_voxkiln::Run run = run_voxkiln::voxkiln(arguments, folder.path());
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.exit_code << "\n" << run.err;
    ExpectOwnLines(run.err);
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, DamagedSound, ::testing::ValuesIn(kContainers),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
