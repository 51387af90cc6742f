// voxkiln pdx build|list|extract, run in the test's own process through the
// program's own dispatch: banks built from lists of ADPCM and sound files,
// listed, taken apart and built again, and every refusal of bad input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include <ostream>

#include "cli/batch/exit_status.h"
#include "cli/program.h"
#include "report/json_reader.h"
#include "pdx/bank_format.h"
#include "pdx/bank_reader.h"
#include "soundio/file_kind.h"
#include "soundio/sound_reader.h"
#include "soundio/sound_writer.h"
#include "support/mdx_fixture.h"
#include "support/test_files.h"

namespace soundio = voxkiln::soundio;

namespace {

using test_files::Bytes;
using testing::HasSubstr;

// The status stays -1 when no command has set it, which no expectation here takes for a result.
struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

// `voxkiln ARGS...` as the program runs it: its own parse and dispatch.
CommandRun Voxkiln(std::vector<std::string> args) {
  args.insert(args.begin(), "voxkiln");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  CommandRun run;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run.status = voxkiln::cli::run_program(static_cast<int>(argv.size()), argv.data(), "test");
  run.out = testing::internal::GetCapturedStdout();
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

// n bytes of ADPCM codes, different for each seed.
Bytes Adpcm(size_t n, uint8_t seed) {
  Bytes bytes(n);
  // Values wrap at 256: seed 1 starts 31, 38, 45. Different seeds differ in the first byte
  // already, so two samples are not taken for the same data by accident.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed * 31 + i * 7);
  return bytes;
}

// A WAVE file of a decaying tone, made with the program's own writer.
void WriteTone(const std::string& path, double hz, int rate, double seconds) {
  std::vector<int16_t> samples(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The peak of 20000 stays within 16 bits, so the cast cannot overflow. The decay leaves about
    // 37 % of the level after a quarter of a second.
    samples[i] = static_cast<int16_t>(20000.0 * std::exp(-4.0 * t) * std::sin(2.0 * M_PI * hz * t));
  }
  test_files::WriteBytes(path, soundio::render_sound(samples, rate, soundio::SoundContainer::kWav, path));
}

// GoogleTest makes a new fixture object for each test, so each one starts in a folder of its own
// and the same file names can be used again.
class PdxCommandTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_ / name; }
  void Write(const std::string& name, const Bytes& bytes) const { test_files::WriteBytes(Path(name), bytes); }
  void WriteText(const std::string& name, const std::string& text) const {
    Write(name, Bytes(text.begin(), text.end()));
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
  Bytes Read(const std::string& name) const { return test_files::ReadBytes(Path(name)); }
  // The data of note `index` of a bank, which must be listed and readable.
  static Bytes NoteData(const Bytes& bank, int index) {
    for (const auto& note : voxkiln::pdx::read_bank(bank).notes) {
      if (note.index == index) {
        const auto data = voxkiln::pdx::note_data(bank, note);
        return Bytes(data.begin(), data.end());
      }
    }
    // ASSERT macros cannot be used in a function that returns a value. This marks the test as
    // failed and lets it go on with empty data.
    ADD_FAILURE() << "no note " << index;
    return {};
  }

  test_files::TempFolder folder_;
};

// Direct and bank mode, shared files, an extension looked up, a sub-folder,
// comments, an encoded sound file: the bank holds each note's data, extract
// gives files that build the very same bank, on any number of jobs.
TEST_F(PdxCommandTest, BuildListExtractAndBuildAgainGiveTheSameBank) {
  std::filesystem::create_directory(Path("kit"));
  Write("kit/kick.pcm", Adpcm(300, 1));
  Write("snare.PCM", Adpcm(200, 2));
  Write("hat.adp", Adpcm(51, 3));
  WriteTone(Path("kit/tom.wav"), 220.0, 44100, 0.25);
  WriteText("song.pdl",
            "* drums for the song\n"
            "36=kit/kick.pcm\n"
            "38 snare        # found as snare.PCM\n"
            "42=hat.adp\n"
            "43=kit\\kick.pcm * the same file, stored once\n"
            "#ex-pdx 1\n"
            "@2\n"
            "5 = kit/tom.wav\n"
            "#d\n"
            "100=hat.adp\n");
  // No -o here: the bank goes beside the list under the list's name, as song.pdx. One job gives
  // the reference that the parallel build is compared with.
  const CommandRun built = Voxkiln({"pdx", "build", Path("song.pdl"), "-j", "1"});
  ASSERT_EQ(built.status, 0) << built.err;
  // The notes are 36, 38, 42, 43, 100 and 197; the pieces are kick, snare, hat and the encoded
  // tom. Note 197 lies in bank 2, and counting from bank 0 makes three.
  EXPECT_THAT(built.out, HasSubstr("3 banks, 6 notes (4 pieces of data)"));
  const Bytes bank = Read("song.pdx");

  const auto reading = voxkiln::pdx::read_bank(bank);
  EXPECT_THAT(reading.problems, testing::IsEmpty());
  EXPECT_EQ(reading.banks, 3);
  EXPECT_EQ(NoteData(bank, 36), Adpcm(300, 1));
  EXPECT_EQ(NoteData(bank, 38), Adpcm(200, 2));
  EXPECT_EQ(NoteData(bank, 42), Adpcm(51, 3));
  std::vector<int> shared;
  // -1 marks a note that is the first to use its data; otherwise the value is the note that had it
  // first. 43 points to 36 and 100 to 42.
  for (const auto& note : reading.notes) shared.push_back(note.shares_with);
  EXPECT_THAT(shared, testing::ElementsAre(-1, -1, -1, 36, 42, -1));  // 36 38 42 43 100 197
  // The sound file as `voxkiln encode` makes it.
  ASSERT_EQ(Voxkiln({"encode", Path("kit/tom.wav"), "-o", Path("tom.pcm")}).status, 0);
  // A bank has 96 notes, so note 5 under "@2" is entry 2 x 96 + 5 = 197.
  EXPECT_EQ(NoteData(bank, 2 * 96 + 5), Read("tom.pcm"));

  // Eight jobs may finish their samples in any order; the data must still be laid out as with one.
  ASSERT_EQ(Voxkiln({"pdx", "build", Path("song.pdl"), "-o", Path("parallel.pdx"), "-j", "8"}).status, 0);
  EXPECT_EQ(Read("parallel.pdx"), bank);

  std::filesystem::create_directory(Path("out"));
  const CommandRun extracted = Voxkiln({"pdx", "extract", Path("song.pdx"), "-d", Path("out"), "--format", "pcm"});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  // File names give the bank and then the note in two digits: entry 197 is bank 2 note 5, so
  // song_205. Notes 43 and 100 get no file, since their data is written under 36 and 42.
  EXPECT_THAT(test_files::FolderEntries(Path("out")),
              testing::ElementsAre("song_036.pcm", "song_038.pcm", "song_042.pcm", "song_205.pcm",
                                   "song_extract.pdl"));
  EXPECT_EQ(Read("out/song_205.pcm"), Read("tom.pcm"));
  // Equal bytes here mean that the written list also records the shared notes 43 and 100, which
  // have no file of their own.
  const CommandRun again = Voxkiln({"pdx", "build", Path("out/song_extract.pdl"), "-o", Path("again.pdx")});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Read("again.pdx"), bank);
}

TEST_F(PdxCommandTest, ExtractDecodesEachPieceOnceToAWaveAtTheGivenRate) {
  Write("a.pcm", Adpcm(100, 4));
  WriteText("kit.pdl", "1=a.pcm\n2=a.pcm\n");
  ASSERT_EQ(Voxkiln({"pdx", "build", Path("kit.pdl")}).status, 0);
  const CommandRun run = Voxkiln({"pdx", "extract", Path("kit.pdx"), "--format", "wav", "-r", "7813"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Note 2 shares the data of note 1, so only the first of them gives a file. The list is not
  // written for WAVE output either.
  EXPECT_FALSE(Exists("kit_002.wav"));
  EXPECT_FALSE(Exists("kit_extract.pdl"));
  const soundio::MonoSound sound = soundio::read_sound(Path("kit_001.wav"));
  EXPECT_EQ(sound.info.rate, 7813);
  // 100 bytes of two codes each.
  EXPECT_EQ(sound.samples.size(), 200u);
}

// A line's own options encode its sample differently; the same file at the
// same settings is one piece, at other settings another.
TEST_F(PdxCommandTest, LineOptionsEncodeTheirSampleAsTheCommandLineWould) {
  WriteTone(Path("tone.wav"), 440.0, 22050, 0.2);
  WriteText("kit.pdl", "1=tone.wav\n2=tone.wav rate=7813 gain=-6\n3 tone.wav gain=-6 rate=7813 # the same\n");
  // The volume given here applies to each line, and a line's own rate and gain are added to it.
  // The encode runs below therefore all carry --volume 200.
  const CommandRun run = Voxkiln({"pdx", "build", Path("kit.pdl"), "--volume", "200"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("3 notes (2 pieces of data)"));
  const Bytes bank = Read("kit.pdx");
  ASSERT_EQ(Voxkiln({"encode", Path("tone.wav"), "-o", Path("plain.pcm"), "--volume", "200"}).status, 0);
  ASSERT_EQ(Voxkiln({"encode", Path("tone.wav"), "-o", Path("low.pcm"), "--volume", "200", "-r", "7813",
                     "--gain", "-6"})
                .status,
            0);
  EXPECT_EQ(NoteData(bank, 1), Read("plain.pcm"));
  EXPECT_EQ(NoteData(bank, 2), Read("low.pcm"));
  EXPECT_EQ(NoteData(bank, 3), Read("low.pcm"));
}

// The preparation's options on a line give the note the command line's
// options give the file, with the command line's own beside them.
TEST_F(PdxCommandTest, LineOptionsPrepareTheirSampleAsTheCommandLineWould) {
  WriteTone(Path("tone.wav"), 440.0, 22050, 0.2);
  WriteText("kit.pdl", "1=tone.wav trim=-30 fade-in=5 fade-out=20 tail=50 lowpass=3000\n2=tone.wav\n");
  const CommandRun run = Voxkiln({"pdx", "build", Path("kit.pdl"), "--tail", "10"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes bank = Read("kit.pdx");
  ASSERT_EQ(Voxkiln({"encode", Path("tone.wav"), "-o", Path("prepared.pcm"), "--trim=-30", "--fade-in", "5",
                     "--fade-out", "20", "--tail", "50", "--lowpass", "3000"})
                .status,
            0);
  ASSERT_EQ(Voxkiln({"encode", Path("tone.wav"), "-o", Path("tailed.pcm"), "--tail", "10"}).status, 0);
  EXPECT_EQ(NoteData(bank, 1), Read("prepared.pcm"));
  EXPECT_EQ(NoteData(bank, 2), Read("tailed.pcm"));
}

class PdxLineOptionTest : public PdxCommandTest, public testing::WithParamInterface<const char*> {};

// Any one option that changes the bytes keeps a note's sample apart from the
// same file at the list's settings.
TEST_P(PdxLineOptionTest, AnOptionThatChangesTheBytesIsAPieceOfItsOwn) {
  WriteTone(Path("tone.wav"), 440.0, 22050, 0.2);
  WriteText("kit.pdl", std::string("1=tone.wav\n2=tone.wav ") + GetParam() + "\n");
  const CommandRun run = Voxkiln({"pdx", "build", Path("kit.pdl")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("2 notes (2 pieces of data)"));
  const Bytes bank = Read("kit.pdx");
  EXPECT_NE(NoteData(bank, 1), NoteData(bank, 2));
}

INSTANTIATE_TEST_SUITE_P(Options, PdxLineOptionTest,
                         testing::Values("rate=10417", "volume=128", "gain=-3", "normalize", "mode=seed", "trim",
                                         "trim=-20", "fade-in=5", "fade-out=20", "tail=10", "lowpass=3000"),
                         [](const auto& test) {
                           std::string name = test.param;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

struct Refusal {
  const char* name;
  std::string list;
  std::vector<std::string> says;  // each in the messages
};

// Printed as its name in test lists and failures.
inline void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in
// testing::Test a second time.
class PdxBuildRefusalTest : public PdxCommandTest, public testing::WithParamInterface<Refusal> {};

// Every refusal names the list and line, exits 1 and writes no bank: an old
// bank stays as it was.
TEST_P(PdxBuildRefusalTest, NamesTheLineAndWritesNoBank) {
  Write("ok.pcm", Adpcm(10, 5));
  Write("empty.pcm", {});
  WriteText("noise.wav", "not a sound file at all");
  Write("wave.pcm", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  WriteText("kit.pdl", GetParam().list);
  Write("kit.pdx", {1, 2, 3});
  const CommandRun run = Voxkiln({"pdx", "build", Path("kit.pdl"), "-f"});
  EXPECT_EQ(run.status, voxkiln::cli::kExitInputFailed);
  for (const std::string& words : GetParam().says) EXPECT_THAT(run.err, HasSubstr(words));
  EXPECT_THAT(run.err, HasSubstr("no bank written"));
  EXPECT_EQ(Read("kit.pdx"), (Bytes{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PdxBuildRefusalTest,
    testing::Values(
        Refusal{"missing_file", "1=ok.pcm\n2=gone\n", {"kit.pdl:2: sample file 'gone' not found", "gone.PCM"}},
        Refusal{"note_out_of_range", "8256=ok.pcm\n#b\n96=ok.pcm\n",
                {"kit.pdl:1: note 8256 is out of range", "kit.pdl:3: bank 0 note 96 is out of range"}},
        Refusal{"defined_twice", "5=ok.pcm\n\n5=ok.pcm\n", {"kit.pdl:3: note 5 is defined twice: first on line 1"}},
        Refusal{"not_a_definition", "ok.pcm\n", {"kit.pdl:1: not a definition: 'ok.pcm'"}},
        Refusal{"bad_option", "1=noise.wav rate=99\n2=ok.pcm gain=3\n",
                {"kit.pdl:1: rate=99: must be", "kit.pdl:2: 'gain=3' applies to sound files"}},
        Refusal{"bad_preparation", "1=noise.wav fade-in=-5\n2=noise.wav lowpass=10\n3=noise.wav trim=x\n4=ok.pcm tail=10\n",
                {"kit.pdl:1: fade-in=-5: must be a number from 0 to 10000 ms",
                 "kit.pdl:2: lowpass=10: must be a number from 100 to 96000 Hz",
                 "kit.pdl:3: trim=x: must be a number from -120 to 0 dBFS", "kit.pdl:4: 'tail=10' applies to sound files"}},
        Refusal{"unreadable_sound", "1=ok.pcm\n2=noise.wav\n", {"kit.pdl:2: ", "noise.wav: "}},
        Refusal{"empty_sample", "1=empty.pcm\n", {"kit.pdl:1: ", "empty.pcm: holds no ADPCM data"}},
        Refusal{"sound_file_named_pcm", "1=ok.pcm\n2=wave.pcm\n",
                {"kit.pdl:2: ", "wave.pcm: is a WAVE sound file, not ADPCM"}},
        Refusal{"nothing_defined", "* only a comment\n", {"kit.pdl: defines no sample"}}),
    [](const auto& test) { return std::string(test.param.name); });

// Sizes come from the file system first: notes too large for the format's
// 32-bit offsets (sparse files, so nothing is written to disk) are refused
// before a sample is read. Each starts as a WAVE file, which reading it
// would refuse at once, so a build that read first says so instead.
TEST_F(PdxCommandTest, ABankTooLargeIsRefusedBeforeItsDataIsRead) {
  std::string list;
  for (int note = 1; note <= 40; ++note) {
    const std::string name = "big" + std::to_string(note) + ".pcm";
    Write(name, {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    std::filesystem::resize_file(Path(name), std::uintmax_t{128} << 20);
    list += std::to_string(note) + "=" + name + "\n";
  }
  WriteText("kit.pdl", list);
  const CommandRun run = Voxkiln({"pdx", "build", Path("kit.pdl")});
  EXPECT_EQ(run.status, voxkiln::cli::kExitInputFailed);
  EXPECT_THAT(run.err, HasSubstr("kit.pdl:32: the bank would not fit the format's 32-bit offsets"));
  EXPECT_THAT(run.err, testing::Not(HasSubstr("WAVE")));
  EXPECT_FALSE(std::filesystem::exists(Path("kit.pdx")));
}

TEST_F(PdxCommandTest, BuildNeverReplacesWhatItMayNot) {
  Write("ok.pcm", Adpcm(10, 6));
  WriteText("kit.pdl", "1=ok.pcm\n");
  Write("kit.pdx", {9});
  const CommandRun existing = Voxkiln({"pdx", "build", Path("kit.pdl")});
  EXPECT_EQ(existing.status, voxkiln::cli::kExitInputFailed);
  // The message has to tell the user which option would allow the replacement.
  EXPECT_THAT(existing.err, HasSubstr("-f"));
  EXPECT_EQ(Read("kit.pdx"), Bytes{9});
  // -f permits replacing an old output but not the list being built from, nor, below, a sample
  // that the list names.
  EXPECT_EQ(Voxkiln({"pdx", "build", Path("kit.pdl"), "-f", "-o", Path("kit.pdl")}).status,
            voxkiln::cli::kExitInputFailed);
  EXPECT_EQ(Voxkiln({"pdx", "build", Path("kit.pdl"), "-f", "-o", Path("ok.pcm")}).status,
            voxkiln::cli::kExitInputFailed);
  EXPECT_EQ(Read("ok.pcm"), Adpcm(10, 6));
  EXPECT_EQ(Read("kit.pdl"), (Bytes{'1', '=', 'o', 'k', '.', 'p', 'c', 'm', '\n'}));
}

// The listing as JSON: one array, an object per bank read, with the text's
// figures and the problems; a bank that cannot be read is left out.
TEST_F(PdxCommandTest, ListAsJson) {
  Write("a.pcm", Adpcm(15625, 7));
  Write("b.pcm", Adpcm(100, 8));
  WriteText("kit.pdl", "0=a.pcm\n1=b.pcm\n2=a.pcm\n");
  ASSERT_EQ(Voxkiln({"pdx", "build", Path("kit.pdl")}).status, 0);
  Bytes bank = Read("kit.pdx");
  bank.erase(bank.end() - 50, bank.end());  // note 1 now runs past the end
  Write("cut.pdx", bank);

  const CommandRun run = Voxkiln({"pdx", "list", "--json", Path("kit.pdx"), Path("absent.pdx"), Path("cut.pdx")});
  EXPECT_EQ(run.status, voxkiln::cli::kExitInputFailed);
  EXPECT_THAT(run.err, HasSubstr("absent.pdx"));
  EXPECT_THAT(run.err, HasSubstr("cut.pdx: bank 0 note 1 (entry 1)"));
  const json_reader::Value value = json_reader::parse(run.out);
  ASSERT_EQ(value.array().size(), 2u);
  const json_reader::Value& kit = value.array()[0];
  EXPECT_EQ(kit["name"].string(), Path("kit.pdx"));
  EXPECT_EQ(kit["banks"].number(), 1);
  EXPECT_EQ(kit["pieces"].number(), 2);
  ASSERT_EQ(kit["notes"].array().size(), 3u);
  const json_reader::Value& first = kit["notes"].array()[0];
  EXPECT_EQ(first["note"].number(), 0);
  EXPECT_EQ(first["offset"].number(), 768);
  EXPECT_EQ(first["length"].number(), 15625);
  EXPECT_EQ(first["lengths"].array()[0]["seconds"].number(), 2.0);
  EXPECT_TRUE(std::get<bool>(first["readable"].data));
  EXPECT_TRUE(first["shares_with"].is_null());
  EXPECT_EQ(kit["notes"].array()[2]["shares_with"]["note"].number(), 0);
  EXPECT_TRUE(kit["problems"].array().empty());
  const json_reader::Value& cut = value.array()[1];
  EXPECT_FALSE(std::get<bool>(cut["notes"].array()[1]["readable"].data));
  ASSERT_EQ(cut["problems"].array().size(), 1u);
  EXPECT_THAT(cut["problems"].array()[0].string(), HasSubstr("runs past the end"));
}

// A damaged bank: its problems named by entry, exit 1, and what lies within
// the file still listed and extracted.
TEST_F(PdxCommandTest, ADamagedBankIsReportedAndWhatIsSafeIsStillUsed) {
  Write("a.pcm", Adpcm(15625, 7));
  Write("b.pcm", Adpcm(100, 8));
  WriteText("kit.pdl", "0=a.pcm\n1=b.pcm\n");
  ASSERT_EQ(Voxkiln({"pdx", "build", Path("kit.pdl")}).status, 0);
  const CommandRun clean = Voxkiln({"pdx", "list", Path("kit.pdx")});
  EXPECT_EQ(clean.status, 0);
  // 15625 bytes are 31250 samples: 2 s at 15625 Hz, 8 s at 3906 Hz.
  EXPECT_THAT(clean.out, testing::ContainsRegex("   0    0        768      15625   2.000 s .* 8.001 s"));

  Bytes bank = Read("kit.pdx");
  bank.erase(bank.end() - 50, bank.end());  // note 1 now runs past the end
  Write("cut.pdx", bank);
  const CommandRun listed = Voxkiln({"pdx", "list", Path("cut.pdx")});
  EXPECT_EQ(listed.status, voxkiln::cli::kExitInputFailed);
  EXPECT_THAT(listed.err, HasSubstr("cut.pdx: bank 0 note 1 (entry 1): data at bytes 16393..16493 runs past the end"));
  EXPECT_THAT(listed.out, HasSubstr("past the end of the file"));
  EXPECT_THAT(listed.out, HasSubstr("2 notes"));

  const CommandRun extracted = Voxkiln({"pdx", "extract", Path("cut.pdx"), "--format", "pcm"});
  EXPECT_EQ(extracted.status, voxkiln::cli::kExitInputFailed);
  EXPECT_EQ(Read("cut_000.pcm"), Adpcm(15625, 7));
  EXPECT_FALSE(Exists("cut_001.pcm"));
}

TEST_F(PdxCommandTest, ExtractWritesWhatItMayAndRefusesTheRest) {
  Write("a.pcm", Adpcm(10, 9));
  Write("b.pcm", Adpcm(20, 10));
  WriteText("kit.pdl", "0=a.pcm\n1=b.pcm\n");
  ASSERT_EQ(Voxkiln({"pdx", "build", Path("kit.pdl")}).status, 0);
  Write("kit_001.pcm", {7});
  const CommandRun run = Voxkiln({"pdx", "extract", Path("kit.pdx"), "--format", "pcm"});
  EXPECT_EQ(run.status, voxkiln::cli::kExitInputFailed);
  EXPECT_THAT(run.err, HasSubstr("kit_001.pcm: exists already"));
  EXPECT_EQ(Read("kit_000.pcm"), Adpcm(10, 9));
  EXPECT_EQ(Read("kit_001.pcm"), Bytes{7});
  // No list naming a file that was not written.
  EXPECT_FALSE(Exists("kit_extract.pdl"));
  // A folder that is not there is made.
  const CommandRun made = Voxkiln({"pdx", "extract", Path("kit.pdx"), "-d", Path("new/kit"), "--format", "pcm"});
  EXPECT_EQ(made.status, voxkiln::cli::kExitOk) << made.err;
  EXPECT_THAT(made.err, HasSubstr("new/kit: folder created"));
  EXPECT_EQ(Read("new/kit/kit_001.pcm"), Adpcm(20, 10));
  EXPECT_EQ(Voxkiln({"pdx", "list", Path("nothing.pdx")}).status, voxkiln::cli::kExitInputFailed);
}

// A list written on the X68000, in Shift-JIS: the folder ド and the file ソ
// (second byte 0x5C) are found under their UTF-8 names, and a name that is
// missing is shown readably.
TEST_F(PdxCommandTest, AShiftJisListFindsItsFilesUnderTheirUnicodeNames) {
  std::filesystem::create_directory(Path("\xE3\x83\x89"));
  Write("\xE3\x83\x89/\xE3\x82\xBD.pcm", Adpcm(40, 4));
  Write("\xE8\xA1\xA8.pcm", Adpcm(30, 5));
  WriteText("sjis.pdl", "0=\x83\x68\\\x83\x5C\n1=\x95\x5C.pcm\n");
  const CommandRun built = Voxkiln({"pdx", "build", Path("sjis.pdl")});
  ASSERT_EQ(built.status, voxkiln::cli::kExitOk) << built.err;
  const Bytes bank = Read("sjis.pdx");
  EXPECT_EQ(NoteData(bank, 0), Adpcm(40, 4));
  EXPECT_EQ(NoteData(bank, 1), Adpcm(30, 5));

  WriteText("gone.pdl", "0=\x83\x5C\x83\x5C.pcm\n");
  const CommandRun missing = Voxkiln({"pdx", "build", Path("gone.pdl")});
  EXPECT_EQ(missing.status, voxkiln::cli::kExitInputFailed);
  EXPECT_THAT(missing.err, HasSubstr("gone.pdl:1: sample file '\xE3\x82\xBD\xE3\x82\xBD.pcm' not found"));
  // Told it is UTF-8, it is refused where it is not.
  const CommandRun forced = Voxkiln({"pdx", "build", Path("sjis.pdl"), "--encoding", "utf-8", "-f"});
  EXPECT_EQ(forced.status, voxkiln::cli::kExitInputFailed);
  EXPECT_THAT(forced.err, HasSubstr("sjis.pdl:1:3: not UTF-8 text"));
}

// Each note's .wav at the rate its line gave it: from the list beside the
// bank, or one named by --list; -r for the notes no list rates.
TEST_F(PdxCommandTest, ExtractWritesEachNoteAtItsListsRate) {
  WriteTone(Path("tom.wav"), 220.0, 22050, 0.1);
  Write("raw.pcm", Adpcm(20, 6));
  Write("slow.pcm", Adpcm(20, 7));
  WriteText("kit.pdl", "0=tom.wav rate=7813\n1=tom.wav\n002=raw.pcm\n3=slow.pcm rate=5208\n");
  const CommandRun built = Voxkiln({"pdx", "build", Path("kit.pdl")});
  ASSERT_EQ(built.status, voxkiln::cli::kExitOk) << built.err;
  // The ADPCM file without rate= is named: its rate is known to nobody.
  EXPECT_THAT(built.err, HasSubstr("1 ADPCM note gives no rate= (line 3)"));
  const Bytes record = Read("kit_rates.pdl");
  const std::string record_text(record.begin(), record.end());
  EXPECT_EQ(record_text.substr(record_text.find('\n') + 1),
            "0=tom.wav rate=7813\n1=tom.wav rate=15625\n2=raw.pcm\n3=slow.pcm rate=5208\n");
  WriteText("elsewhere.pdl", "0=tom.wav rate=7813\n1=tom.wav\n3=slow.pcm rate=5208\n");
  struct Case {
    std::vector<std::string> arguments;
    std::vector<int> rates;  // of notes 0..3
    std::vector<std::string> summary;
  };
  const Case cases[] = {
      // The record beside the bank, which pdx build wrote.
      {{"-d", Path("beside")}, {7813, 15625, 15625, 5208},
       {"rates: 3 notes from " + Path("kit_rates.pdl") + ", 1 note at the default 15625 Hz (no list gives theirs)"}},
      {{"-d", Path("given"), "--list", Path("elsewhere.pdl"), "-r", "10417"}, {7813, 10417, 10417, 5208},
       {"rates: 2 notes from " + Path("elsewhere.pdl") + ", 2 notes at -r 10417 Hz"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"pdx", "extract", Path("kit.pdx"), "--format", "wav"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CommandRun run = Voxkiln(arguments);
    ASSERT_EQ(run.status, voxkiln::cli::kExitOk) << run.err;
    for (const std::string& words : c.summary) EXPECT_THAT(run.out, HasSubstr(words));
    for (int note = 0; note < 4; ++note) {
      const auto sound = soundio::read_sound(c.arguments[1] + "/kit_00" + std::to_string(note) + ".wav");
      EXPECT_EQ(sound.info.rate, c.rates[note]) << c.arguments[1] << " note " << note;
    }
  }
  // Without any list, no list is named as a source.
  std::filesystem::remove(Path("kit_rates.pdl"));
  std::filesystem::remove(Path("kit.pdl"));
  const CommandRun unlisted = Voxkiln({"pdx", "extract", Path("kit.pdx"), "-d", Path("none"), "--format", "wav"});
  ASSERT_EQ(unlisted.status, voxkiln::cli::kExitOk) << unlisted.err;
  EXPECT_THAT(unlisted.out, HasSubstr("rates: 4 notes at the default 15625 Hz\n"));
  EXPECT_THAT(unlisted.out, testing::Not(HasSubstr(" from ")));
  EXPECT_EQ(soundio::read_sound(Path("none/kit_000.wav")).info.rate, 15625);

  // A list beside the bank that cannot be decoded is a warning: the notes
  // play at -r. The same list asked for with --list is a failure.
  Write("kit.pdl", {'0', '=', 0xFF, 0xFE, 0x80, '\n'});
  const CommandRun undecodable =
      Voxkiln({"pdx", "extract", Path("kit.pdx"), "-d", Path("undecodable"), "--format", "wav"});
  ASSERT_EQ(undecodable.status, voxkiln::cli::kExitOk) << undecodable.err;
  EXPECT_THAT(undecodable.err, HasSubstr("kit.pdl:1:3: neither UTF-8 nor Shift-JIS text"));
  EXPECT_THAT(undecodable.err, HasSubstr("; its notes' rates are not taken from it"));
  EXPECT_EQ(soundio::read_sound(Path("undecodable/kit_000.wav")).info.rate, 15625);
  const CommandRun asked = Voxkiln({"pdx", "extract", Path("kit.pdx"), "-d", Path("asked"), "--format", "wav",
                                    "--list", Path("kit.pdl")});
  EXPECT_EQ(asked.status, voxkiln::cli::kExitInputFailed);
}

// A bank read from a pipe is listed and taken apart as from its file, its
// length counted as it streams past; a device that never ends is refused as
// too large for a bank once past the largest one, in a bank's words.
TEST_F(PdxCommandTest, BanksFromPipesAndDevicesAreReadWithinTheLimit) {
  Write("a.pcm", Adpcm(3000, 1));
  Write("b.pcm", Adpcm(200000, 2));
  WriteText("kit.pdl", "0=a.pcm\n7=b.pcm\n");
  ASSERT_EQ(Voxkiln({"pdx", "build", Path("kit.pdl")}).status, 0);
  const Bytes bank = Read("kit.pdx");
  const CommandRun from_file = Voxkiln({"pdx", "list", Path("kit.pdx")});
  ASSERT_EQ(from_file.status, 0) << from_file.err;
  const std::vector<std::vector<std::string>> commands = {{"pdx", "list", Path("pipe.pdx")},
                                                          {"pdx", "extract", Path("pipe.pdx"), "--format", "pcm"}};
  for (const std::vector<std::string>& arguments : commands) {
    SCOPED_TRACE(arguments[1]);
    std::filesystem::remove(Path("pipe.pdx"));
    ASSERT_EQ(mkfifo(Path("pipe.pdx").c_str(), 0600), 0);
    std::thread writer([&] { test_files::WriteBytes(Path("pipe.pdx"), bank); });
    const CommandRun run = Voxkiln(arguments);
    writer.join();
    ASSERT_EQ(run.status, 0) << run.err;
    if (arguments[1] == "list") {
      std::string expected = from_file.out;
      for (size_t at; (at = expected.find("kit.pdx")) != std::string::npos;) expected.replace(at, 7, "pipe.pdx");
      EXPECT_EQ(run.out, expected);
    } else {
      EXPECT_EQ(Read("pipe_000.pcm"), Adpcm(3000, 1));
      EXPECT_EQ(Read("pipe_007.pcm"), Adpcm(200000, 2));
    }
  }
  const CommandRun endless = Voxkiln({"pdx", "list", "/dev/zero"});
  EXPECT_EQ(endless.status, voxkiln::cli::kExitInputFailed);
  EXPECT_THAT(endless.err, HasSubstr("voxkiln: /dev/zero: too large for a PDX bank: more than 4294967295 bytes"));
}

// Files that are no bank, given to the commands that read banks: each named
// for what it is, exit 1, and nothing written (not even the folder of -d).
TEST_F(PdxCommandTest, AFileThatIsNoBankIsNamedForWhatItIs) {
  WriteTone(Path("kick.wav"), 60.0, 22050, 0.05);
  Write("kick.aiff", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'});
  WriteText("drums.pdl", "* a kit\n36=kick.wav\n38 snare\n");
  WriteText("notes.txt", "bring the kick samples on Friday\n");
  const std::string song = "My song\r\n\x1A" "drums";
  Bytes mdx(song.begin(), song.end());
  mdx.resize(mdx.size() + 40, 0);
  Write("song.mdx", mdx);
  Write("empty.pdx", {});
  Write("noise.pdx", Adpcm(3000, 5));
  Write("kick.pcm", Adpcm(3000, 6));
  struct Case {
    const char* file;
    std::string message;
  };
  const Case cases[] = {
      {"kick.wav", "kick.wav: is a WAVE sound file, not a PDX bank"},
      {"kick.aiff", "kick.aiff: is an AIFF sound file, not a PDX bank"},
      {"drums.pdl", "drums.pdl: is a bank list: build it with `voxkiln pdx build`"},
      {"notes.txt", "notes.txt: is a text file, not a PDX bank"},
      {"song.mdx", "song.mdx: is an MDX song, not a PDX bank"},
      {"empty.pdx", "empty.pdx: is empty, not a PDX bank"},
      {"noise.pdx", "noise.pdx: is not a PDX bank: "},
      {"kick.pcm", "(by its name an ADPCM file, which `voxkiln decode` and `voxkiln info` read)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"pdx", "list", Path(c.file)},
          std::vector<std::string>{"pdx", "list", "--json", Path(c.file)},
          std::vector<std::string>{"pdx", "extract", Path(c.file), "-d", Path("out")}}) {
      const CommandRun run = Voxkiln(arguments);
      EXPECT_EQ(run.status, voxkiln::cli::kExitInputFailed);
      EXPECT_THAT(run.err, HasSubstr(c.message));
      // One line: no table of nonsense after it.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_THAT(run.out, testing::AnyOf("", "[]\n"));
    }
    EXPECT_FALSE(Exists("out"));
  }
  // The sound and ADPCM commands point at the pdx commands for a bank.
  ASSERT_EQ(Voxkiln({"pdx", "build", Path("drums.pdl"), "-o", Path("real.pdx")}).status, voxkiln::cli::kExitInputFailed);
  Write("drums.pdx", Read("noise.pdx"));
  for (const char* command : {"info", "decode"}) {
    const CommandRun run = Voxkiln({command, Path("drums.pdx")});
    EXPECT_EQ(run.status, voxkiln::cli::kExitInputFailed) << command;
    EXPECT_THAT(run.err, HasSubstr("drums.pdx: ")) << command;
    EXPECT_THAT(run.err, HasSubstr("a .pdx is a PDX bank: `voxkiln pdx list` shows its notes")) << command;
  }
}

// A list from an X68000 disk against the files as they were copied: folder
// and names in another case, a Shift-JIS name on disk, a drive.
TEST_F(PdxCommandTest, AListFromAnX68000DiskFindsItsFiles) {
  std::filesystem::create_directory(Path("PCM"));
  Write("PCM/sd.pcm", Adpcm(30, 1));
  Write("PCM/\x83\x68\x83\x89\x83\x80.pcm", Adpcm(40, 2));  // ドラム.pcm in Shift-JIS
  Write("bd.pcm", Adpcm(50, 3));
  // The list in Shift-JIS too, as it was written there.
  WriteText("kit.pdl", "1=pcm\\SD.PCM\n2=PCM\\\x83\x68\x83\x89\x83\x80.PCM\n3=A:\\BD.PCM\n");
  const CommandRun run = Voxkiln({"pdx", "build", Path("kit.pdl")});
  ASSERT_EQ(run.status, voxkiln::cli::kExitOk) << run.err;
  EXPECT_THAT(run.err, HasSubstr("kit.pdl:3: 'A:\\BD.PCM': the drive A: is dropped"));
  const Bytes bank = Read("kit.pdx");
  EXPECT_EQ(NoteData(bank, 1), Adpcm(30, 1));
  EXPECT_EQ(NoteData(bank, 2), Adpcm(40, 2));
  EXPECT_EQ(NoteData(bank, 3), Adpcm(50, 3));
}

// The drivers' limits: a note the standard driver alone cuts is warned of
// by build and list, which show which drivers play each note whole (and so
// does the JSON); --driver refuses what a named driver cuts or does not
// read; --strict refuses what is only warned of.
TEST_F(PdxCommandTest, NotesADriverCutsAreShownWarnedOfAndRefusedWhenAsked) {
  Write("long.pcm", Adpcm(70000, 1));
  Write("short.pcm", Adpcm(300, 2));
  WriteText("kit.pdl", "12=long.pcm rate=15625\n5=short.pcm\n");
  const std::string warning =
      "kit.pdl:1: warning: bank 0 note 12: 70,000 bytes; the standard driver without its 8-channel extension plays "
      "4,464 of them: it keeps a length's low 16 bits, at most 65,280";
  const CommandRun built = Voxkiln({"pdx", "build", Path("kit.pdl")});
  ASSERT_EQ(built.status, voxkiln::cli::kExitOk) << built.err;
  EXPECT_THAT(built.err, HasSubstr(warning));
  EXPECT_THAT(built.out, HasSubstr("1 of 2 notes\n  bank 0 note 12 (70,000 bytes): whole in pcm8,mdxplay,basic\n"));

  const CommandRun listed = Voxkiln({"pdx", "list", Path("kit.pdx")});
  EXPECT_EQ(listed.status, voxkiln::cli::kExitOk);
  EXPECT_THAT(listed.out, testing::ContainsRegex("   0    5 .* s  mxdrv,pcm8,mdxplay,basic\n"));
  EXPECT_THAT(listed.out, testing::ContainsRegex("   0   12 .* s  pcm8,mdxplay,basic\n"));
  EXPECT_THAT(listed.err, HasSubstr("kit.pdx: warning: bank 0 note 12: 70,000 bytes; the standard driver"));
  const CommandRun json = Voxkiln({"pdx", "list", "--json", Path("kit.pdx")});
  const json_reader::Value bank = json_reader::parse(json.out).array()[0];
  const json_reader::Value& cut = bank["notes"].array()[1]["drivers"]["mxdrv"];
  EXPECT_FALSE(std::get<bool>(cut["whole"].data));
  EXPECT_EQ(cut["plays"].number(), 4464);
  EXPECT_TRUE(std::get<bool>(bank["notes"].array()[1]["drivers"]["pcm8"]["whole"].data));
  ASSERT_EQ(bank["warnings"].array().size(), 1u);
  EXPECT_THAT(bank["warnings"].array()[0].string(), HasSubstr("bank 0 note 12: 70,000 bytes"));

  struct DriverRefusal {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  WriteText("banks.pdl", "#b\n@1\n0=short.pcm\n");
  const DriverRefusal refusals[] = {
      {{"pdx", "build", Path("kit.pdl"), "-o", Path("a.pdx"), "--driver", "pcm8,mxdrv"}, 1,
       "kit.pdl:1: bank 0 note 12: 70,000 bytes; mxdrv (the standard driver without its 8-channel extension) plays "
       "4,464 of them"},
      {{"pdx", "build", Path("banks.pdl"), "-o", Path("a.pdx"), "--driver", "mdxplay,basic"}, 1,
       "banks.pdl:3: bank 1 note 0: basic (simple readers) does not read it: it reads bank 0 only"},
      {{"pdx", "build", Path("kit.pdl"), "-o", Path("a.pdx"), "--strict"}, 1,
       "kit.pdl:1: bank 0 note 12: 70,000 bytes; the standard driver"},
      {{"pdx", "build", Path("kit.pdl"), "-o", Path("a.pdx"), "--driver", "mxdrv,amiga"}, 2, "no driver amiga"},
      {{"pdx", "build", Path("kit.pdl"), "-o", Path("a.pdx"), "--fit"}, 2, "--fit needs --driver"},
  };
  for (const DriverRefusal& refusal : refusals) {
    const CommandRun run = Voxkiln(refusal.arguments);
    EXPECT_EQ(run.status, refusal.status) << run.err;
    EXPECT_THAT(run.err, HasSubstr(refusal.message));
    EXPECT_FALSE(Exists("a.pdx"));
  }
  // Every driver named plays it: no refusal.
  EXPECT_EQ(Voxkiln({"pdx", "build", Path("kit.pdl"), "-o", Path("b.pdx"), "--driver", "pcm8,mdxplay"}).status,
            voxkiln::cli::kExitOk);
}

// --fit: a sound file too long for the named driver at its rate is encoded
// at the highest chip rate at which it fits, said so, and recorded.
TEST_F(PdxCommandTest, FitEncodesANoteTooLongForTheDriverAtALowerChipRate) {
  // 10 s: 78,125 bytes at 15625 Hz, past 65,280; 52,085 at 10417 Hz.
  WriteTone(Path("pad.wav"), 220.0, 8000, 10.0);
  WriteText("kit.pdl", "3=pad.wav\n");
  const CommandRun run = Voxkiln({"pdx", "build", Path("kit.pdl"), "--driver", "mxdrv", "--fit"});
  ASSERT_EQ(run.status, voxkiln::cli::kExitOk) << run.err;
  EXPECT_THAT(run.err, HasSubstr("kit.pdl:1: fit: "));
  EXPECT_THAT(run.err, HasSubstr("encoded at 10417 Hz instead of 15625 Hz"));
  const Bytes data = NoteData(Read("kit.pdx"), 3);
  EXPECT_LE(data.size(), 65280u);
  EXPECT_GT(data.size(), 50000u);
  const Bytes record = Read("kit_rates.pdl");
  EXPECT_THAT(std::string(record.begin(), record.end()), HasSubstr("3=pad.wav rate=10417\n"));
  // Without --fit the same note is refused, naming --fit.
  const CommandRun refused = Voxkiln({"pdx", "build", Path("kit.pdl"), "-o", Path("x.pdx"), "--driver", "mxdrv"});
  EXPECT_EQ(refused.status, voxkiln::cli::kExitInputFailed);
  EXPECT_THAT(refused.err, HasSubstr("(--fit encodes it at a lower rate)"));
}

// No X68000 holds more than 12 MiB: a larger bank is warned of by build and
// list, and refused under --strict.
TEST_F(PdxCommandTest, ABankLargerThanAnX68000sMemoryIsWarnedOf) {
  Write("big.pcm", Bytes(size_t{13} << 20, 0x08));
  WriteText("kit.pdl", "0=big.pcm\n");
  const std::string words = "bytes (12 MiB) of the largest X68000's memory: no X68000 holds it whole";
  const CommandRun built = Voxkiln({"pdx", "build", Path("kit.pdl"), "-q"});
  ASSERT_EQ(built.status, voxkiln::cli::kExitOk) << built.err;
  EXPECT_THAT(built.err, HasSubstr("kit.pdx: warning: the bank is 13,632,256 bytes, more than the 12,582,912 " + words));
  EXPECT_THAT(Voxkiln({"pdx", "list", Path("kit.pdx")}).err, HasSubstr(words));
  const CommandRun strict = Voxkiln({"pdx", "build", Path("kit.pdl"), "-o", Path("s.pdx"), "--strict"});
  EXPECT_EQ(strict.status, voxkiln::cli::kExitInputFailed);
  EXPECT_FALSE(Exists("s.pdx"));
}

// pdx check: a song against its bank, found beside it whatever its case:
// the notes played with their rates and pans, a note missing from the bank
// (exit 1), entries never played, the 8-channel driver; and hostile songs.
TEST_F(PdxCommandTest, CheckListsWhatASongPlaysAndWhatItsBankLacks) {
  using namespace mdx_test;
  Write("kick.pcm", Adpcm(100, 1));
  Write("snare.pcm", Adpcm(200, 2));
  Write("tom.pcm", Adpcm(300, 3));
  WriteText("kit.pdl", "36=kick.pcm\n38=snare.pcm\n40=tom.pcm\n");
  ASSERT_EQ(Voxkiln({"pdx", "build", Path("kit.pdl"), "-o", Path("KIT.PDX")}).status, voxkiln::cli::kExitOk);
  Write("song.mdx", Song("Song", "kit", {Note(36) + Rate(2) + Pan(1) + Note(38) + Note(36) + End()}));
  const CommandRun whole = Voxkiln({"pdx", "check", Path("song.mdx")});
  EXPECT_EQ(whole.status, voxkiln::cli::kExitOk) << whole.err;
  EXPECT_THAT(whole.out, HasSubstr("\"Song\", 9 tracks, bank " + Path("KIT.PDX")));
  EXPECT_THAT(whole.out, HasSubstr("it needs no 8-channel driver"));
  EXPECT_THAT(whole.out, testing::ContainsRegex("   0   36        100  mxdrv,pcm8,mdxplay,basic  +left,centre  +"
                                                "F2 7813 Hz, F4 15625 Hz"));
  EXPECT_THAT(whole.out, HasSubstr("2 notes played; 1 entry of the bank never played: bank 0 note 40"));

  Write("more.mdx", Song("", "kit", {Note(36) + End(), Bank(1) + Note(4) + End(), End(), End(), End(), End(), End(),
                                     End()}));
  const CommandRun lacking = Voxkiln({"pdx", "check", Path("more.mdx"), Path("KIT.PDX"), "--json"});
  EXPECT_EQ(lacking.status, voxkiln::cli::kExitInputFailed);
  EXPECT_THAT(lacking.err, HasSubstr("more.mdx: bank 1 note 4 (played by track 10) is not in "));
  const json_reader::Value json = json_reader::parse(lacking.out);
  EXPECT_EQ(json["tracks"].number(), 16);
  EXPECT_EQ(json["needs_pcm8"].array().size(), 2u);
  EXPECT_TRUE(json["played"].array()[1]["length"].is_null());
  EXPECT_EQ(json["never_played"].array().size(), 2u);

  struct Hostile {
    const char* name;
    Bytes song;
    std::string message;
  };
  Bytes deep = Note(1);
  for (int i = 0; i < 25; ++i) deep = Repeat(2, deep);
  const Hostile hostile[] = {
      {"endless.mdx", Song("", "kit", {deep + End()}), "endless.mdx: track 9 does not end within"},
      {"untitled.mdx", Bytes{'x', 'y'}, "untitled.mdx: no end to the title"},
      {"nobank.mdx", Song("", "", {End()}), "nobank.mdx: names no bank"},
      {"other.mdx", Song("", "drums", {End()}), "its bank drums.PDX is not beside it"},
  };
  for (const Hostile& h : hostile) {
    Write(h.name, h.song);
    const CommandRun run = Voxkiln({"pdx", "check", Path(h.name)});
    EXPECT_EQ(run.status, voxkiln::cli::kExitInputFailed) << h.name;
    EXPECT_THAT(run.err, HasSubstr(h.message));
  }
}

// --rates-from: each note encoded at the rate the song plays it (the
// highest of several, named), a line's rate= first; an ADPCM note's rate
// recorded from the song; notes the song plays that the list lacks named.
TEST_F(PdxCommandTest, RatesFromASongEncodeEachNoteAtItsRate) {
  using namespace mdx_test;
  WriteTone(Path("tone.wav"), 330.0, 22050, 0.2);
  Write("raw.pcm", Adpcm(50, 4));
  WriteText("kit.pdl", "1=tone.wav\n2=tone.wav\n3=tone.wav\n4=raw.pcm\n6=tone.wav rate=5208\n7=raw.pcm\n");
  Write("song.mdx", Song("", "kit", {Note(1) + Rate(2) + Note(1) + Rate(3) + Note(2) + Note(6) + Rate(5) + Note(3) +
                                     Rate(1) + Note(4) + Note(5) + Rate(4) + Note(7) + End()}));
  const CommandRun run = Voxkiln({"pdx", "build", Path("kit.pdl"), "--rates-from", Path("song.mdx")});
  ASSERT_EQ(run.status, voxkiln::cli::kExitOk) << run.err;
  EXPECT_THAT(run.err, HasSubstr("bank 0 note 1 is played at F2 7813 Hz, F4 15625 Hz; it is encoded at the highest, "
                                 "15625 Hz"));
  EXPECT_THAT(run.err, HasSubstr("bank 0 note 3 is played as F5 16-bit linear PCM"));
  EXPECT_THAT(run.err, HasSubstr("the song plays notes the list does not define: bank 0 note 5"));
  const Bytes record = Read("kit_rates.pdl");
  const std::string text(record.begin(), record.end());
  EXPECT_THAT(text, HasSubstr("1=tone.wav rate=15625\n2=tone.wav rate=10417\n3=tone.wav rate=15625\n"
                              "4=raw.pcm rate=5208\n6=tone.wav rate=5208\n7=raw.pcm rate=15625\n"));
  // The ADPCM file's two notes at two rates still share its data.
  EXPECT_THAT(run.out, HasSubstr("6 notes (4 pieces of data)"));
  ASSERT_EQ(Voxkiln({"encode", Path("tone.wav"), "-o", Path("at10417.pcm"), "-r", "10417"}).status, 0);
  EXPECT_EQ(NoteData(Read("kit.pdx"), 2), Read("at10417.pcm"));
  // A song that cannot be read leaves no bank.
  Write("bad.mdx", Bytes{'x'});
  const CommandRun bad = Voxkiln({"pdx", "build", Path("kit.pdl"), "-o", Path("b.pdx"), "--rates-from", Path("bad.mdx")});
  EXPECT_EQ(bad.status, voxkiln::cli::kExitInputFailed);
  EXPECT_THAT(bad.err, HasSubstr("bad.mdx: no end to the title"));
  EXPECT_FALSE(Exists("b.pdx"));
}

// --budget: sound files at lower chip rates until the bank keeps within
// it, the plan printed and the rates recorded; a budget nothing meets is
// refused and writes no bank.
TEST_F(PdxCommandTest, ABudgetLowersTheRatesOfSoundFilesUntilTheBankFits) {
  WriteTone(Path("long.wav"), 220.0, 22050, 1.0);
  WriteTone(Path("short.wav"), 440.0, 22050, 0.5);
  WriteText("kit.pdl", "0=long.wav\n1=short.wav\n");
  // 768 + 7,813 + 3,907 bytes at 15625 Hz.
  const CommandRun run = Voxkiln({"pdx", "build", Path("kit.pdl"), "--budget", "9000"});
  ASSERT_EQ(run.status, voxkiln::cli::kExitOk) << run.err;
  EXPECT_THAT(run.err, HasSubstr("kit.pdl:1: budget: "));
  // The largest piece goes down first, one chip rate at a time.
  EXPECT_THAT(run.err, HasSubstr("long.wav at 7813 Hz instead of 15625 Hz"));
  EXPECT_THAT(run.err, HasSubstr("budget: the bank takes 8,582 of 9,000 bytes"));
  const Bytes bank = Read("kit.pdx");
  EXPECT_LE(bank.size(), 9000u);
  const Bytes record = Read("kit_rates.pdl");
  EXPECT_THAT(std::string(record.begin(), record.end()), HasSubstr("0=long.wav rate=7813\n1=short.wav rate=15625\n"));

  const CommandRun tight = Voxkiln({"pdx", "build", Path("kit.pdl"), "-o", Path("t.pdx"), "--budget", "1000"});
  EXPECT_EQ(tight.status, voxkiln::cli::kExitInputFailed);
  EXPECT_THAT(tight.err, HasSubstr("with every sound file at the lowest rate it may have; the budget is 1,000"));
  EXPECT_FALSE(Exists("t.pdx"));
}

}  // namespace
