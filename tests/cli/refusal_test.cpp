// Every refusal a user can meet: the program exits non-zero with a message
// that names the file and says what is wrong, writes no output, leaves no
// temporary file behind, and never touches an existing file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

using test_files::Bytes;
using test_files::TempFolder;

const Bytes kExisting = {0x12, 0x34, 0x56};

struct Refusal {
  const char* name;
  std::vector<std::string> arguments;
  int exit_code;
  const char* message;         // a part of standard error
  bool unprivileged = false;   // run as "nobody", for whom permissions hold
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

const Refusal kRefusals[] = {
    {"unknown_format", {"encode", "notes.txt"}, 1, "voxkiln: notes.txt: unknown format"},
    {"empty_file", {"encode", "empty.wav"}, 1, "voxkiln: empty.wav: is empty"},
    {"damaged_header", {"encode", "cut.wav"}, 1, "voxkiln: cut.wav: cannot read as a sound file"},
    {"truncated_flac", {"encode", "truncated.flac"}, 1,
     "voxkiln: truncated.flac: truncated: its stream info states 22050 frames, but the file ends after"},
    {"truncated_flac_seed_mode", {"encode", "truncated.flac", "--mode", "seed"}, 1,
     "voxkiln: truncated.flac: truncated: its stream info states 22050 frames"},
    {"truncated_wave_report", {"report", "short.wav", "tone.pcm"}, 1,
     "voxkiln: short.wav: truncated: its data chunk states 8820 bytes of samples, but the file ends after"},
    {"folder_as_input", {"encode", "folder.wav"}, 1, "voxkiln: folder.wav: is a folder"},
    {"missing_input", {"encode", "absent.wav"}, 1, "voxkiln: absent.wav: no such file"},
    {"unreadable_input", {"encode", "locked.wav"}, 1, "voxkiln: locked.wav: cannot open: Permission denied", true},
    {"existing_output", {"encode", "tone.wav", "-o", "existing.pcm"}, 1,
     "voxkiln: existing.pcm: exists already; use -f to replace it"},
    {"existing_decode_output", {"decode", "existing.pcm", "-o", "tone.wav"}, 1, "voxkiln: tone.wav: exists already"},
    {"output_folder_is_a_file", {"encode", "tone.wav", "-d", "existing.pcm"}, 1,
     "voxkiln: existing.pcm: is not a folder"},
    // A refused command line makes no folder.
    {"usage_error_makes_no_folder", {"encode", "tone.wav", "-d", "new", "--gain", "99"}, 2, "--gain"},
    {"missing_output_path", {"encode", "tone.wav", "-o", "nowhere/tone.pcm"}, 1,
     "voxkiln: nowhere/tone.pcm: cannot be written: the folder nowhere does not exist"},
    {"full_device", {"encode", "tone.wav", "-o", "/dev/full"}, 1,
     "voxkiln: /dev/full: cannot write: No space left on device"},
    {"source_is_output", {"encode", "existing.pcm", "-f"}, 1, "voxkiln: existing.pcm: is the source file itself"},
    {"source_is_linked_output", {"encode", "existing.pcm", "-o", "link.pcm", "-f"}, 1,
     "voxkiln: link.pcm: is the source file itself"},
    {"output_is_another_input", {"encode", "tone.wav", "tone.pcm"}, 1,
     "voxkiln: tone.wav: its output tone.pcm is tone.pcm, another input of this run"},
    {"rate_beyond_64_times_source", {"encode", "slow.wav", "-r", "100000"}, 1,
     "voxkiln: slow.wav: cannot convert 1000 Hz to 100000 Hz: at most 64 times"},
    // A sound file under an ADPCM name, in every command that reads ADPCM.
    {"wave_named_pcm_info", {"info", "wave.pcm"}, 1, "voxkiln: wave.pcm: is a WAVE sound file, not ADPCM"},
    {"wave_named_pcm_decode", {"decode", "wave.pcm", "-o", "x.wav"}, 1,
     "voxkiln: wave.pcm: is a WAVE sound file, not ADPCM"},
    {"wave_named_pcm_encode", {"encode", "wave.pcm", "-o", "x.pcm"}, 1,
     "voxkiln: wave.pcm: is a WAVE sound file, not ADPCM"},
    {"flac_named_adpcm_report", {"report", "tone.wav", "flac.adpcm"}, 1,
     "voxkiln: flac.adpcm: is a FLAC sound file, not ADPCM"},
    {"aiff_named_adp_report_source", {"report", "aiff.adp", "tone.pcm"}, 1,
     "voxkiln: aiff.adp: is an AIFF sound file, not ADPCM"},
    {"picture_is_another_input", {"encode", "tone.wav", "tone.report.png", "--report"}, 1,
     "voxkiln: tone.wav: its output tone.report.png is tone.report.png, another input of this run"},
    {"decode_of_a_sound_file", {"decode", "tone.wav", "-o", "x.wav"}, 1, "voxkiln: tone.wav: is no ADPCM file"},
    {"rate_zero", {"encode", "tone.wav", "-r", "0"}, 2, "voxkiln: encode: --rate: 0 Hz is out of range: 1000 to 192000 Hz\n"},
    {"rate_text", {"encode", "tone.wav", "-r", "16000x"}, 2, "voxkiln: encode: --rate: 16000x is not a number of Hz\n"},
    {"rate_too_high", {"encode", "tone.wav", "-r", "1000000"}, 2, "voxkiln: encode: --rate"},
    {"gain_not_a_number", {"encode", "tone.wav", "--gain", "nan"}, 2, "voxkiln: encode: --gain: nan is not a number of dB\n"},
    {"gain_too_large", {"encode", "tone.wav", "--gain", "100"}, 2, "voxkiln: encode: --gain: 100 dB is out of range: -60 to 60 dB"},
    {"volume_zero", {"encode", "tone.wav", "--volume", "0"}, 2, "voxkiln: encode: --volume: 0 is out of range: 1 to 8192"},
    {"unknown_mode", {"encode", "tone.wav", "--mode", "magic"}, 2, "voxkiln: encode: --mode: magic is not a mode (best, seed)"},
    {"effort_too_high", {"encode", "tone.wav", "--effort", "10"}, 2, "voxkiln: encode: --effort: 10 is out of range: 0 to 9"},
    {"unknown_model", {"encode", "tone.wav", "--model", "mame"}, 2,
     "voxkiln: encode: --model: mame is not a decoder model (chip, clamp10, leaky, unclamped, mdx, x68sound)"},
    {"shape_unstable", {"encode", "tone.wav", "--shape=1.5"}, 2, "voxkiln: encode: --shape: 1.5 is out of range: 0 to 1"},
    {"headroom_beyond_model", {"encode", "tone.wav", "--model", "clamp10", "--headroom", "12"}, 2,
     "voxkiln: encode: best mode: a headroom of 12.0 dB leaves the clamp10 model too little range (at most 8.3 dB)"},
    {"bandwidth_too_wide", {"encode", "tone.wav", "--bandwidth", "1"}, 2,
     "voxkiln: encode: --bandwidth: 1 is out of range: 0.5 to 0.99"},
    {"best_option_in_seed_mode", {"encode", "tone.wav", "--mode", "seed", "--shape"}, 2,
     "voxkiln: encode: --shape applies to best mode only (--mode best), not to --mode seed"},
    {"one_output_two_inputs", {"encode", "tone.wav", "slow.wav", "-o", "x.pcm"}, 2,
     "voxkiln: encode: -o names the output of one input, but 2 were given"},
    {"output_and_folder", {"encode", "tone.wav", "-o", "x.pcm", "-d", "."}, 2,
     "voxkiln: encode: --output and --folder cannot be given together"},
    {"decode_to_unknown_format", {"decode", "existing.pcm", "-o", "x.mp4"}, 2,
     "voxkiln: decode: --output: x.mp4 names no sound file format: name it .wav, .flac or .aiff"},
    {"no_input", {"encode"}, 2, "voxkiln: encode: missing IN\n"},
    {"unknown_command", {"transmogrify", "tone.wav"}, 2, "voxkiln: no command transmogrify\n"},
    {"unknown_option", {"encode", "tone.wav", "--loud"}, 2, "voxkiln: encode: no option --loud\n"},
    {"extra_argument", {"report", "tone.wav", "tone.pcm", "more"}, 2, "voxkiln: report: unexpected argument 'more'\n"},
    {"option_without_value", {"encode", "tone.wav", "-r"}, 2, "voxkiln: encode: --rate: needs a value (HZ)\n"},
    {"option_twice", {"encode", "tone.wav", "-r", "7813", "-r", "3906"}, 2,
     "voxkiln: encode: --rate: given 2 times; give it once\n"},
    {"flag_with_value", {"encode", "tone.wav", "--normalize=loud"}, 2,
     "voxkiln: encode: --normalize: loud is not a value it takes\n"},
    {"jobs_text", {"encode", "tone.wav", "-j", "many"}, 2, "voxkiln: encode: --jobs: many is not a whole number\n"},
    {"empty_value", {"encode", "tone.wav", "--mode", ""}, 2, "voxkiln: encode: --mode: '' is not a mode (best, seed)\n"},
    {"no_subcommand", {"pdx"}, 2, "voxkiln: pdx: needs a command: build, list, extract\n"},
    {"pdx_missing_list", {"pdx", "build"}, 2, "voxkiln: pdx build: missing LIST.pdl\n"},
    {"pdx_format", {"pdx", "extract", "x.pdx", "--format", "mp3"}, 2,
     "voxkiln: pdx extract: --format: mp3 is not a format (pcm, wav, both)\n"},
    {"decode_rate", {"decode", "tone.pcm", "-r", "1e4"}, 2, "voxkiln: decode: --rate: 1e4 is not a number of Hz\n"},
    {"help_extra", {"help", "encode", "decode"}, 2, "voxkiln: help: unexpected argument 'decode'\n"},
    {"unknown_help_topic", {"help", "transmogrify"}, 2, "voxkiln: help: no command transmogrify"},
};

class Refusals : public ::testing::TestWithParam<Refusal> {};

// A FLAC file and a WAVE file of 22050 and 4410 frames, cut short.
void write_truncated(const TempFolder& folder) {
  for (const auto& [name, format, frames] :
       {std::tuple{"truncated.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050},
        std::tuple{"short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4410}}) {
    sound_fixtures::write_sound(folder / name, format, 22050, 1, sound_fixtures::tone(frames, 22050, 440, 0.5));
    Bytes bytes = test_files::ReadBytes(folder / name);
    bytes.resize(bytes.size() / 2);
    test_files::WriteBytes(folder / name, bytes);
  }
}

TEST_P(Refusals, SayWhatIsWrongAndWriteNothing) {
  const Refusal& r = GetParam();
  TempFolder folder;
  write_truncated(folder);
  sound_fixtures::write_sound(folder / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                              sound_fixtures::tone(4410, 22050, 440, 0.5));
  sound_fixtures::write_sound(folder / "slow.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, 1,
                              sound_fixtures::tone(1000, 1000, 100, 0.5));
  test_files::WriteBytes(folder / "tone.pcm", {0x11, 0x22});
  test_files::WriteBytes(folder / "existing.pcm", kExisting);
  const std::vector<float> short_tone = sound_fixtures::tone(441, 22050, 440, 0.5);
  sound_fixtures::write_sound(folder / "wave.pcm", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, short_tone);
  sound_fixtures::write_sound(folder / "flac.adpcm", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, short_tone);
  sound_fixtures::write_sound(folder / "aiff.adp", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 22050, 1, short_tone);
  std::filesystem::create_hard_link(folder / "existing.pcm", folder / "link.pcm");
  test_files::WriteBytes(folder / "notes.txt", {'n', 'o', 't', 'e', 's', '\n'});
  // Not a picture: an input that a picture must not replace.
  test_files::WriteBytes(folder / "tone.report.png", {'n', 'o', 't', 'e', 's', '\n'});
  test_files::WriteBytes(folder / "empty.wav", {});
  test_files::WriteBytes(folder / "cut.wav", {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm'});
  std::filesystem::create_directory(folder / "folder.wav");
  test_files::WriteBytes(folder / "locked.wav", test_files::ReadBytes(folder / "tone.wav"));
  chmod((folder / "locked.wav").c_str(), 0);
  if (r.unprivileged) chmod(folder.path().c_str(), 0777);
  const std::vector<std::string> before = folder.entries();

  const run_voxkiln::Run run = run_voxkiln::run(VOXKILN_PROGRAM, r.arguments, folder.path(), r.unprivileged);
  if (r.unprivileged && run.exit_code == run_program::kCannotDropPrivileges) {
    GTEST_SKIP() << "cannot run as another user here";
  }
  if (r.unprivileged && run.exit_code == run_program::kProgramOutOfReach) {
    GTEST_SKIP() << "the user nobody cannot reach " << VOXKILN_PROGRAM
                 << ": a folder on its path is closed to other users";
  }
  EXPECT_EQ(run.exit_code, r.exit_code) << run.err;
  EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
  EXPECT_EQ(folder.entries(), before);
  EXPECT_EQ(test_files::ReadBytes(folder / "existing.pcm"), kExisting);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& test) { return std::string(test.param.name); });

// The MPEG decoder's own notes on damaged frames stay off standard error
// unless -v: what the user reads is the program's message naming the file.
TEST(DecoderNotes, StayQuietUnlessVerbose) {
  TempFolder folder;
  sound_fixtures::write_sound(folder / "tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 1,
                              sound_fixtures::tone(22050, 22050, 440, 0.5));
  Bytes damaged = test_files::ReadBytes(folder / "tone.mp3");
  std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(damaged.size() / 2), 64, uint8_t{0x55});
  test_files::WriteBytes(folder / "damaged.mp3", damaged);
  // Four bare frame headers: no frame a decoder can take.
  test_files::WriteBytes(folder / "headers.mp3", {0xFF, 0xFB, 0x90, 0x00, 0xFF, 0xFB, 0x90, 0x00, 0xFF, 0xFB,
                                                       0x90, 0x00, 0xFF, 0xFB, 0x90, 0x00});

  const run_voxkiln::Run quiet = run_voxkiln::voxkiln({"encode", "damaged.mp3", "headers.mp3", "-d", "."}, folder.path());
  EXPECT_EQ(quiet.exit_code, 1);
  EXPECT_EQ(quiet.err,
            "voxkiln: headers.mp3: cannot read as a sound file: damaged or cut short, no frame of it could be decoded\n"
            "voxkiln: 1 of 2 files failed; 1 converted\n");
  const run_voxkiln::Run verbose =
      run_voxkiln::voxkiln({"encode", "damaged.mp3", "-o", "again.pcm", "-v"}, folder.path());
  EXPECT_EQ(verbose.exit_code, 0) << verbose.err;
  EXPECT_NE(verbose.err.find("Illegal Audio-MPEG-Header"), std::string::npos) << verbose.err;
}

TEST(KeepTruncated, ConvertsWhatATruncatedSourceHolds) {
  TempFolder folder;
  write_truncated(folder);
  for (const char* mode : {"best", "seed"}) {
    SCOPED_TRACE(mode);
    const run_voxkiln::Run run = run_voxkiln::voxkiln(
        {"encode", "truncated.flac", "short.wav", "--keep-truncated", "--mode", mode, "-f"}, folder.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // About half of each source, at 15625 Hz and two samples a byte.
    const auto flac_bytes = std::filesystem::file_size(folder / "truncated.pcm");
    EXPECT_GT(flac_bytes, 100u);
    EXPECT_LT(flac_bytes, 22050u * 15625 / 22050 / 2);
  }
}

}  // namespace
