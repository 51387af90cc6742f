// Every refusal a user can meet: the program exits non-zero with a message
// that names the file and says what is wrong, writes no output, leaves no
// temporary file behind, and never touches an existing file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

using test_files::Bytes;
using test_files::TempFolder;

// Runs the voxkiln program in temporary folders and checks its exit code, its standard error and
// what it leaves on disk. A table of command lines drives the refusals: each row gets a freshly
// filled folder, one run, and a comparison of the folder's entries before and after. The later
// tests cover sources that are damaged or cut short, streams fed through a fifo by a forked
// writer, and a standard output that fails or is a terminal. For that last group a helper forks
// and executes the program itself, so that the test chooses the descriptor the output goes to.
const Bytes kExisting = {0x12, 0x34, 0x56};

// One row of the table: a command line and the outcome it must have. The file names in arguments
// are relative to the folder that the test fills, so a new row can use any file made there.
struct Refusal {
  const char* name;
  std::vector<std::string> arguments;
  // In the rows below, 1 goes with an input or output that cannot be used and 2 with a command
  // line that is itself wrong.
  int exit_code;
  const char* message;         // a part of standard error
  // Defaults to false so that a row states it only when it depends on file permissions, which do
  // not hold back root.
  bool unprivileged = false;   // run as "nobody", for whom permissions hold
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages;
// without it a failure would show the struct's raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// The name of a row becomes part of a test name, so it must be unique and hold only letters,
// digits and underscores. The message need only occur somewhere in standard error, so a row can
// state just the part that matters, or end in a newline to pin the end of a line.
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
    // The refusal of a truncated source names the option that reads it.
    {"truncated_names_the_option", {"encode", "short.wav", "--mode", "seed"}, 1,
     "%); --keep-truncated converts what it holds\n"},
    // A source too short for one byte of ADPCM is no empty file.
    {"too_short", {"encode", "one.wav"}, 1,
     "voxkiln: one.wav: is too short to make one byte of ADPCM: 1 sample at 44100 Hz, and a byte holds two "
     "samples at 15625 Hz\n"},
    {"too_short_seed_mode", {"encode", "one.wav", "--mode", "seed"}, 1, "voxkiln: one.wav: is too short"},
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
    // Nor does a run whose inputs are all missing (a pattern the shell matched to nothing).
    {"missing_inputs_make_no_folder", {"encode", "drums/*.flac", "-d", "pcm"}, 1,
     "voxkiln: drums/*.flac: no such file (the shell found no file matching this pattern)"},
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
    {"unknown_model_in_a_list", {"encode", "tone.wav", "--model", "chip,,mdx"}, 2,
     "voxkiln: encode: --model:  is not a decoder model"},
    {"clamp_with_several_models", {"encode", "tone.wav", "--model", "chip,mdx", "--use-clamp"}, 2,
     "voxkiln: encode: best mode: leaning on the clamp takes one decoder model"},
    {"fit_unknown", {"encode", "tone.wav", "--model", "all", "--fit", "best"}, 2, "voxkiln: encode: --fit: best"},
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
    {"no_subcommand", {"pdx"}, 2, "voxkiln: pdx: needs a command: build, list, extract, check\n"},
    {"pdx_missing_list", {"pdx", "build"}, 2,
     "voxkiln: pdx build: missing LIST.pdl\nRun 'voxkiln help pdx build' for its options.\n"},
    {"pdx_build_from_standard_input", {"pdx", "build", "-"}, 2,
     "voxkiln: pdx build: a list from standard input (-) has no name to give the bank; name it with -o BANK.pdx"},
    {"pdx_extract_from_standard_input", {"pdx", "extract", "-"}, 2,
     "voxkiln: pdx extract: a bank from standard input (-) has no name to give its notes' files"},
    // A name's control characters never reach the terminal as they are.
    {"control_characters_in_a_name", {"encode", "a\x1b[31mb\x07.wav"}, 1, "voxkiln: a\\x1b[31mb\\x07.wav: no such file"},
    {"pdx_format", {"pdx", "extract", "x.pdx", "--format", "mp3"}, 2,
     "voxkiln: pdx extract: --format: mp3 is not a format (pcm, wav, both)\n"},
    {"decode_rate", {"decode", "tone.pcm", "-r", "1e4"}, 2, "voxkiln: decode: --rate: 1e4 is not a number of Hz\n"},
    {"decode_start_beyond_the_model", {"decode", "existing.pcm", "--model", "clamp10", "--start", "-600"}, 2,
     "voxkiln: decode: --start: -600 lies outside the clamp10 model's accumulator range"},
    {"help_extra", {"help", "encode", "decode"}, 2, "voxkiln: help: no command encode decode\n"},
    {"unknown_help_topic", {"help", "transmogrify"}, 2, "voxkiln: help: no command transmogrify"},
};

// Has no SetUp and no members: the test body builds the folder for its row, so rows share nothing
// on disk and can run alone or in any order.
class Refusals : public ::testing::TestWithParam<Refusal> {};

// A FLAC file and a WAVE file of 22050 and 4410 frames, cut short.
void write_truncated(const TempFolder& folder) {
  // Both tuples deduce to the same type (const char*, int, int), which the braced list needs in
  // order to be iterated.
  for (const auto& [name, format, frames] :
       {std::tuple{"truncated.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050},
        std::tuple{"short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4410}}) {
    // The sizes stated in the expected messages follow from these counts: 4410 mono frames of 16
    // bits are 8820 bytes, and the FLAC stream info states 22050 frames.
    sound_fixtures::write_sound(folder / name, format, 22050, 1, sound_fixtures::tone(frames, 22050, 440, 0.5));
    Bytes bytes = test_files::ReadBytes(folder / name);
    // Cutting the finished file keeps its start, so the header still states the full length while
    // about half of the data is gone. A file written short from the outset would have a header
    // that agrees with it.
    bytes.resize(bytes.size() / 2);
    test_files::WriteBytes(folder / name, bytes);
  }
}

// Fills the folder with every file the rows name as present, runs the row's command line once,
// then checks the exit code, the message and that the folder is as it was. The order matters: the
// list of entries must be taken after the last file is made and before the program starts.
TEST_P(Refusals, SayWhatIsWrongAndWriteNothing) {
  const Refusal& r = GetParam();
  TempFolder folder;
  write_truncated(folder);
  sound_fixtures::write_sound(folder / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                              sound_fixtures::tone(4410, 22050, 440, 0.5));
  // At 1000 Hz the 64-fold limit is 64000 Hz, so the 100000 Hz asked for by
  // rate_beyond_64_times_source lies past it while still being within the range that --rate
  // accepts.
  sound_fixtures::write_sound(folder / "slow.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, 1,
                              sound_fixtures::tone(1000, 1000, 100, 0.5));
  // One sample at 44100 Hz lasts about a third of a sample at 15625 Hz, and a byte of ADPCM needs
  // two.
  sound_fixtures::write_sound(folder / "one.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, {0.5f});
  // Stands where encoding tone.wav would put its output by default, which is what
  // output_is_another_input relies on.
  test_files::WriteBytes(folder / "tone.pcm", {0x11, 0x22});
  test_files::WriteBytes(folder / "existing.pcm", kExisting);
  const std::vector<float> short_tone = sound_fixtures::tone(441, 22050, 440, 0.5);
  // These three hold real sound files under ADPCM names, so a command that went by the extension
  // alone would take their headers for samples.
  sound_fixtures::write_sound(folder / "wave.pcm", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, short_tone);
  sound_fixtures::write_sound(folder / "flac.adpcm", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, short_tone);
  sound_fixtures::write_sound(folder / "aiff.adp", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 22050, 1, short_tone);
  // A hard link gives one file a second name, so comparing paths would not show that source and
  // output are the same. It can be made only once existing.pcm has been written.
  std::filesystem::create_hard_link(folder / "existing.pcm", folder / "link.pcm");
  test_files::WriteBytes(folder / "notes.txt", {'n', 'o', 't', 'e', 's', '\n'});
  // Not a picture: an input that a picture must not replace.
  test_files::WriteBytes(folder / "tone.report.png", {'n', 'o', 't', 'e', 's', '\n'});
  // Zero bytes, as opposed to one.wav, which is a whole file with too little sound: the two have
  // different messages.
  test_files::WriteBytes(folder / "empty.wav", {});
  // Fourteen bytes: the RIFF tag, its size, the WAVE tag and the first two letters of the format
  // chunk's tag. The file is recognisable as WAVE but ends before it describes any sound.
  test_files::WriteBytes(folder / "cut.wav", {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm'});
  // A folder with a sound file's extension, so the name passes and the kind of entry has to be
  // noticed.
  std::filesystem::create_directory(folder / "folder.wav");
  // A copy of a good file, so that nothing but its permissions can make the run fail. The copy
  // must be written before the mode is taken away.
  test_files::WriteBytes(folder / "locked.wav", test_files::ReadBytes(folder / "tone.wav"));
  chmod((folder / "locked.wav").c_str(), 0);
  // Another user has to be able to enter the folder, or the run would fail at the folder and not
  // at locked.wav.
  if (r.unprivileged) chmod(folder.path().c_str(), 0777);
  const std::vector<std::string> before = folder.entries();

  // The row's exit code is not asserted until the two skips below have been passed, because the
  // runner reports its own failures through the same field.
  const run_voxkiln::Run run = run_voxkiln::run(VOXKILN_PROGRAM, r.arguments, folder.path(), r.unprivileged);
  // Looked at only for unprivileged rows, so that an ordinary row returning the same number fails
  // instead of being skipped.
  if (r.unprivileged && run.exit_code == run_program::kCannotDropPrivileges) {
    GTEST_SKIP() << "cannot run as another user here";
  }
  if (r.unprivileged && run.exit_code == run_program::kProgramOutOfReach) {
    GTEST_SKIP() << "the user nobody cannot reach " << VOXKILN_PROGRAM
                 << ": a folder on its path is closed to other users";
  }
  EXPECT_EQ(run.exit_code, r.exit_code) << run.err;
  EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
  // Catches a new output, a new folder, a temporary file left behind and a file removed, in one
  // comparison.
  EXPECT_EQ(folder.entries(), before);
  // A file overwritten in place keeps its name, so the bytes are compared as well. This matters
  // most for the rows that use -f on existing.pcm or its link.
  EXPECT_EQ(test_files::ReadBytes(folder / "existing.pcm"), kExisting);
}

// The generator turns each row's name into the test's suffix, as in
// Inputs/Refusals.SayWhatIsWrongAndWriteNothing/empty_file, which lets one row be run by filter.
INSTANTIATE_TEST_SUITE_P(Inputs, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& test) { return std::string(test.param.name); });

// The MPEG decoder's own notes on damaged frames stay off standard error
// unless -v: what the user reads is the program's message naming the file.
TEST(DecoderNotes, StayQuietUnlessVerbose) {
  TempFolder folder;
  sound_fixtures::write_sound(folder / "tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 1,
                              sound_fixtures::tone(22050, 22050, 440, 0.5));
  Bytes damaged = test_files::ReadBytes(folder / "tone.mp3");
  // Overwrites 64 bytes from the middle on and leaves the start and end alone, so the decoder gets
  // going before it meets the damage and can find frames again after it.
  std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(damaged.size() / 2), 64, uint8_t{0x55});
  test_files::WriteBytes(folder / "damaged.mp3", damaged);
  // Four bare frame headers: no frame a decoder can take.
  test_files::WriteBytes(folder / "headers.mp3", {0xFF, 0xFB, 0x90, 0x00, 0xFF, 0xFB, 0x90, 0x00, 0xFF, 0xFB,
                                                       0x90, 0x00, 0xFF, 0xFB, 0x90, 0x00});

  // One run over both files: damaged.mp3 is still converted and headers.mp3 fails, and one failure
  // is enough to make the exit code 1.
  const run_voxkiln::Run quiet = run_voxkiln::voxkiln({"encode", "damaged.mp3", "headers.mp3", "-d", "."}, folder.path());
  EXPECT_EQ(quiet.exit_code, 1);
  // Compares the whole of standard error, not a part of it, so a single extra line from the
  // decoder fails the test.
  EXPECT_EQ(quiet.err,
            "voxkiln: headers.mp3: cannot read as a sound file: damaged or cut short, no frame of it could be decoded\n"
            "voxkiln: 1 of 2 files failed; 1 converted\n");
  // The earlier run already converted damaged.mp3 into this folder, so the output gets another
  // name to avoid being refused as existing.
  const run_voxkiln::Run verbose =
      run_voxkiln::voxkiln({"encode", "damaged.mp3", "-o", "again.pcm", "-v"}, folder.path());
  EXPECT_EQ(verbose.exit_code, 0) << verbose.err;
  // Shows that the damage does provoke a decoder note. Without this the quiet run could pass
  // merely because there was nothing to silence.
  EXPECT_NE(verbose.err.find("Illegal Audio-MPEG-Header"), std::string::npos) << verbose.err;
}

TEST(KeepTruncated, ConvertsWhatATruncatedSourceHolds) {
  TempFolder folder;
  write_truncated(folder);
  for (const char* mode : {"best", "seed"}) {
    SCOPED_TRACE(mode);
    // The -f is needed for the second mode, whose outputs already exist from the first.
    const run_voxkiln::Run run = run_voxkiln::voxkiln(
        {"encode", "truncated.flac", "short.wav", "--keep-truncated", "--mode", mode, "-f"}, folder.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // About half of each source, at 15625 Hz and two samples a byte.
    const auto flac_bytes = std::filesystem::file_size(folder / "truncated.pcm");
    EXPECT_GT(flac_bytes, 100u);
    // A whole second would give 15625 samples, or 7812 bytes. Multiplying first keeps the integer
    // division from yielding 0, and 22050 * 15625 = 344531250 still fits in 32 bits.
    EXPECT_LT(flac_bytes, 22050u * 15625 / 22050 / 2);
  }
}

}  // namespace

namespace {

// A WAVE header stating `riff` and `data` sizes, then `present` bytes of
// 16-bit mono samples at 22050 Hz.
Bytes wave_with_sizes(uint32_t riff, uint32_t data, size_t present) {
  Bytes b;
  // Writes the low byte first, as WAVE requires on any host: 16 becomes 10 00 00 00 in
  // hexadecimal.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
  // Copies exactly four characters, so the string's terminating zero stays out of the file.
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  // The RIFF size counts what follows its own field. With a 44-byte header that is 36 plus the
  // data size, which is why callers with a real size pass 36 + data.
  tag("RIFF"); u32(riff); tag("WAVE");
  // The fields must agree with each other: two bytes per frame at 22050 Hz make 44100 bytes per
  // second.
  tag("fmt "); u32(16); u16(1); u16(1); u32(22050); u32(44100); u16(2); u16(16);
  tag("data"); u32(data);
  // Writes as many bytes as asked, whatever the data size above says; that gap is what the callers
  // test. The values wrap at 256, so i = 7 gives 259 - 256 = 3.
  for (size_t i = 0; i < present; ++i) b.push_back(uint8_t(i * 37));
  return b;
}

// One stream to send through the fifo and what the program must make of it. The refusal is the
// text that follows the program's name and the "-" standing for standard input.
struct PipeCase {
  const char* name;
  Bytes bytes;
  bool killed;          // the writer dies (SIGKILL) after its bytes instead of closing
  const char* refusal;  // nullptr: read to its end, exit 0
};

}  // namespace

// A stream is judged by the size its header states, like a file: a real size
// it falls short of (a cut copy, a sox pipeline whose writer died) is refused
// by every command, a placeholder (0, 0xFFFFFFFF, sox's 0x7ffff000) never.
TEST(PipedSources, AreHeldToARealStatedSizeAndNeverToAPlaceholder) {
  TempFolder folder;
  sound_fixtures::write_sound(folder / "tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 22050, 1,
                              sound_fixtures::tone(22050, 22050, 440, 0.5));
  Bytes aiff_cut = test_files::ReadBytes(folder / "tone.aiff");
  aiff_cut.resize(aiff_cut.size() / 2);
  // The expected figures come from the bytes sent: 10000 of 44100 is 22.7 %. Each case without a
  // refusal sends 10000 bytes, which the frame count checked below depends on. The sox case adds
  // the 36 header bytes (0x24) to its RIFF size, and its writer is killed to show that a
  // placeholder is accepted even then.
  const PipeCase cases[] = {
      {"wave_cut", wave_with_sizes(36 + 44100, 44100, 10000), false,
       "truncated: its data chunk states 44100 bytes of samples, but the file ends after 10000 (22.7 %)"},
      {"wave_writer_killed", wave_with_sizes(36 + 44100, 44100, 30000), true,
       "truncated: its data chunk states 44100 bytes of samples, but the file ends after 30000"},
      {"aiff_cut", aiff_cut, false, "truncated: its data chunk states 44100 bytes of samples"},
      {"wave_placeholder_0", wave_with_sizes(36, 0, 10000), false, nullptr},
      {"wave_placeholder_ffffffff", wave_with_sizes(0xFFFFFFFFu, 0xFFFFFFFFu, 10000), false, nullptr},
      {"wave_placeholder_sox", wave_with_sizes(0x7ffff024u, 0x7ffff000u, 10000), true, nullptr},
      {"wave_whole", wave_with_sizes(36 + 10000, 10000, 10000), false, nullptr},
  };
  // The forked writers inherit this: if the program stops reading early, their write fails instead
  // of ending them by a signal. It stays in force for the rest of the test process.
  signal(SIGPIPE, SIG_IGN);
  for (const PipeCase& c : cases) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"info", "-"}, std::vector<std::string>{"encode", "-", "-o", "out.pcm", "-f"}}) {
      SCOPED_TRACE(std::string(c.name) + " " + arguments[0]);
      const std::string fifo = folder / "fifo";
      // mkfifo fails on a path that exists, so the fifo of the previous round must go first. In
      // the first round there is nothing to remove, which is no error.
      std::filesystem::remove(fifo);
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      // Opening a fifo for writing blocks until someone opens it for reading, so the writer has to
      // be a process of its own, started before the program runs.
      const pid_t writer = fork();
      if (writer == 0) {
        test_files::WriteBytes(fifo, c.bytes);
        // The signal cannot be caught, so the process ends without any tidying up. The kernel
        // closes its descriptors, and the reader sees an ordinary end of file.
        if (c.killed) raise(SIGKILL);
        // Leaves without running the exit handlers or flushing the buffers copied from the test
        // process, which would otherwise print its pending output twice.
        _exit(0);
      }
      const run_voxkiln::Run run = run_voxkiln::voxkiln_reading(arguments, folder.path(), fifo);
      int status = 0;
      // Reaps the writer so that no zombie is left. Its status is not checked, since some cases
      // kill it on purpose.
      waitpid(writer, &status, 0);
      if (c.refusal == nullptr) {
        EXPECT_EQ(run.exit_code, 0) << run.err;
        if (arguments[0] == "info") {
          // 10000 bytes are 5000 frames of two bytes, and 5000 / 22050 is 0.227 s: the length
          // comes from what arrived and not from the placeholder.
          EXPECT_NE(run.out.find("0.227 s (5000 frames)"), std::string::npos) << run.out;
        }
      } else {
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.err.find(std::string("voxkiln: -: ") + c.refusal), std::string::npos) << run.err;
      }
    }
  }
}

namespace {

// Runs voxkiln in folder with its standard output on out_fd and SIGPIPE
// ignored (as a shell's `trap '' PIPE` leaves it); standard error captured.
run_voxkiln::Run run_writing_to(const std::vector<std::string>& arguments, const std::string& folder, int out_fd) {
  // Standard error goes to a file, not a pipe, so the parent can simply wait for the child without
  // having to drain anything meanwhile.
  const std::string err_path = folder + "/.stderr";
  std::vector<std::string> argv_text{VOXKILN_PROGRAM};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into argv_text, so that vector must be complete by now and must outlive the
  // execv; adding to it later could move the strings.
  for (std::string& argument : argv_text) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // Opened before the chdir, so that a relative folder would mean the same place here as it does
    // to the parent, which reads the file afterwards.
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    // 126 here and 127 after a failed execv differ from the 0 and 1 that the callers expect, so a
    // failed set-up cannot pass for a result of the program.
    if (err < 0 || in < 0 || chdir(folder.c_str()) != 0) _exit(126);
    // An ignored signal stays ignored across execv. The program therefore gets a write error it
    // can report, instead of being killed at its first write to a closed pipe.
    signal(SIGPIPE, SIG_IGN);
    dup2(in, 0);
    dup2(out_fd, 1);
    dup2(err, 2);
    // Returns only on failure. The path is used as given, without a PATH search, and after the
    // chdir a relative one would start from folder.
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  run_voxkiln::Run run;
  // A death by signal is mapped above 128, as shells do: SIGPIPE (13) would give 141, which cannot
  // be mistaken for the exit code 1 of a reported failure.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = test_files::ReadText(err_path);
  // Removed once read, so the capture file does not stay among the folder's entries.
  unlink(err_path.c_str());
  return run;
}

}  // namespace

// Whatever a command writes to standard output, a write that fails there (a
// full disk, a reader that has gone) is a failure with its reason, exit 1.
TEST(StandardOutput, AFailedWriteIsAFailure) {
  TempFolder folder;
  // The commands below need tone.wav, tone.pcm and bank.pdx; without them they would fail for
  // another reason, so the test stops here if they cannot be made.
  ASSERT_TRUE(run_voxkiln::make_one_of_each(folder.path(), 4410));
  // Each command needs at least two words, because the trace message reads command[1].
  const std::vector<std::string> commands[] = {
      {"info", "tone.wav", "tone.pcm"},
      {"info", "--json", "tone.wav"},
      {"report", "tone.wav", "tone.pcm"},
      {"report", "--json", "tone.wav", "tone.pcm"},
      {"pdx", "list", "bank.pdx"},
      {"pdx", "list", "--json", "bank.pdx"},
      {"decode", "tone.pcm", "-o", "-"},
      {"encode", "tone.wav", "-o", "-"},
      {"help", "encode"},
  };
  for (const std::vector<std::string>& command : commands) {
    for (const bool full : {true, false}) {
      SCOPED_TRACE(command[0] + " " + command[1] + (full ? " to /dev/full" : " to a closed pipe"));
      int ends[2] = {-1, -1};
      if (full) {
        // Every write to this device fails with ENOSPC, as on a full disk. The read end stays -1
        // and is not used in this branch.
        ends[1] = open("/dev/full", O_WRONLY);
      } else {
        ASSERT_EQ(pipe(ends), 0);
        // The read end must be closed before the fork: a copy inherited by the child would count
        // as a reader, and the write would succeed instead of failing with EPIPE.
        close(ends[0]);
      }
      const run_voxkiln::Run run = run_writing_to(command, folder.path(), ends[1]);
      // The child had its own copy; closing this one in each round keeps descriptors from piling
      // up over the 18 runs.
      close(ends[1]);
      EXPECT_EQ(run.exit_code, 1) << run.err;
      EXPECT_NE(run.err.find(full ? "cannot write: No space left on device" : "cannot write: Broken pipe"),
                std::string::npos)
          << run.err;
    }
  }
}

// Binary data is not written to a terminal unless -f asks for it; a pipe or
// a file takes it as it is.
TEST(StandardOutput, BinaryDataGoesToATerminalOnlyWithForce) {
  TempFolder folder;
  sound_fixtures::write_sound(folder / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                              sound_fixtures::tone(441, 22050, 440, 0.5));
  // Makes the tone.pcm that the decode command in the loop reads.
  ASSERT_EQ(run_voxkiln::voxkiln({"encode", "tone.wav"}, folder.path()).exit_code, 0);
  // A pseudo-terminal stands in for a real one, so the test also works where none is attached.
  // O_NOCTTY keeps it from becoming the test's controlling terminal.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  // The other end cannot be opened until it has been unlocked, so this has to come before the open
  // below.
  ASSERT_EQ(unlockpt(terminal), 0);
  // This end is what a program sees as its terminal. The first descriptor stays open as its
  // counterpart until the runs are over.
  const int screen = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  ASSERT_GE(screen, 0);
  // The outputs are a few hundred bytes: the terminal holds them unread.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"encode", "tone.wav", "-o", "-"}, std::vector<std::string>{"decode", "tone.pcm", "-o", "-"}}) {
    SCOPED_TRACE(command[0]);
    const run_voxkiln::Run refused = run_writing_to(command, folder.path(), screen);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("voxkiln: -: standard output is a terminal, and this is binary data"), std::string::npos)
        << refused.err;
    std::vector<std::string> forced = command;
    forced.push_back("-f");
    // The same command with just -f added must succeed, which shows that the refusal came from the
    // terminal check and from nothing else in the command.
    EXPECT_EQ(run_writing_to(forced, folder.path(), screen).exit_code, 0);
  }
  close(screen);
  close(terminal);
}
