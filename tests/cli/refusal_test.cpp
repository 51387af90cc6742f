// Every refusal a user can meet: the program exits non-zero with a message
// that names the file and says what is wrong, writes no output, leaves no
// temporary file behind, and never touches an existing file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

using sound_fixtures::Bytes;
using sound_fixtures::TempFolder;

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
     "voxkiln: encode: --model: mame is not a decoder model (chip, clamp10, leaky)"},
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

TEST_P(Refusals, SayWhatIsWrongAndWriteNothing) {
  const Refusal& r = GetParam();
  TempFolder folder;
  sound_fixtures::write_sound(folder / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                              sound_fixtures::tone(4410, 22050, 440, 0.5));
  sound_fixtures::write_sound(folder / "slow.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, 1,
                              sound_fixtures::tone(1000, 1000, 100, 0.5));
  sound_fixtures::write_bytes(folder / "tone.pcm", {0x11, 0x22});
  sound_fixtures::write_bytes(folder / "existing.pcm", kExisting);
  std::filesystem::create_hard_link(folder / "existing.pcm", folder / "link.pcm");
  sound_fixtures::write_bytes(folder / "notes.txt", {'n', 'o', 't', 'e', 's', '\n'});
  sound_fixtures::write_bytes(folder / "empty.wav", {});
  sound_fixtures::write_bytes(folder / "cut.wav", {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm'});
  std::filesystem::create_directory(folder / "folder.wav");
  sound_fixtures::write_bytes(folder / "locked.wav", sound_fixtures::read_bytes(folder / "tone.wav"));
  chmod((folder / "locked.wav").c_str(), 0);
  if (r.unprivileged) chmod(folder.path().c_str(), 0777);
  const std::vector<std::string> before = folder.entries();

  const run_voxkiln::Run run = run_voxkiln::run(VOXKILN_PROGRAM, r.arguments, folder.path(), r.unprivileged);
  if (run.exit_code == 125 && r.unprivileged) GTEST_SKIP() << "cannot run as another user here";
  EXPECT_EQ(run.exit_code, r.exit_code) << run.err;
  EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
  EXPECT_EQ(folder.entries(), before);
  EXPECT_EQ(sound_fixtures::read_bytes(folder / "existing.pcm"), kExisting);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
