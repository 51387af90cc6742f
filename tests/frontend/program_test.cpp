// voxkilnwin as a whole, run as a child process beside a test double of the
// engine library: its messages, exit status, order of checks, the engine
// calls it makes, and the destination it writes or leaves alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "engine_double_outputs.h"
#include "support/riff_builder.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

using riff_builder::Bytes;
using riff_builder::ExtensibleFormatData;
using riff_builder::FormatData;
using riff_builder::kTagExtensible;
using riff_builder::kTagFloat;
using riff_builder::kTagImaAdpcm;
using riff_builder::kTagPcm;
using riff_builder::Pcm16;
using riff_builder::RiffBuilder;
using run_program::ProgramRun;
using test_files::TempFolder;
using testing::ElementsAre;
using testing::ElementsAreArray;

// Standard error has to match this text whole, trailing newline included. The failure table
// expects it for none and for three arguments, while six arguments convert normally, so the usage
// text answers too few arguments and not extra ones.
const std::string kUsage =
    "Wave to MSM6258(X68k) ADPCM converter.\n"
    "Params: voxkilnwin.exe SrcFN DstFN DstFreq(Hz) Volume(100%=256)\n";

// What the program says under "Not support format. [name]" for a WAVE
// layout other than 16-bit mono PCM.
const std::string kWhatIsTaken =
    "voxkilnwin takes 16-bit mono PCM WAVE files; voxkiln encode converts other layouts.\n";

// Builds both lines of the refusal. The name is repeated in the brackets as it was typed on the
// command line, and the second line is the hint on what is taken.
std::string NotSupportedLayout(const std::string& name) { return "Not support format. [" + name + "]\n" + kWhatIsTaken; }

// Sources of every layout the program must refuse, each with a sound that
// would otherwise be converted as noise.
std::vector<std::pair<std::string, Bytes>> LayoutSources() {
  // The sound is not empty, so a layout accepted by mistake would reach the engine and leave both
  // logged calls and a destination behind.
  const std::vector<int16_t> sound{1, 2, 3, 4, 5, 6};
  Bytes extensible_short_cbsize = ExtensibleFormatData(kTagPcm, 1, 44100, 16);
  // Offset 16 is the low byte of cbSize, just after the 16 basic format bytes. The extension
  // itself stays in the chunk, so this source differs from a valid extensible one just by denying
  // that the extension exists.
  extensible_short_cbsize[16] = 0;
  // The basic format chunk ends with its two-byte sample width, so keeping the first 14 bytes for
  // fmt14.wav drops exactly that field and leaves tag, channels and rates valid.
  const Bytes fmt16 = FormatData(kTagPcm, 1, 44100, 16);
  return {
      {"pcm24.wav", riff_builder::WaveWithFormat(FormatData(kTagPcm, 1, 48000, 24), sound)},
      {"pcm32.wav", riff_builder::WaveWithFormat(FormatData(kTagPcm, 1, 44100, 32), sound)},
      {"float32.wav", riff_builder::WaveWithFormat(FormatData(kTagFloat, 1, 44100, 32), sound)},
      {"float16.wav", riff_builder::WaveWithFormat(FormatData(kTagFloat, 1, 44100, 16), sound)},
      {"ima.wav", riff_builder::WaveWithFormat(FormatData(kTagImaAdpcm, 1, 44100, 4, 20), sound)},
      {"quad.wav", riff_builder::WaveWithFormat(FormatData(kTagPcm, 4, 44100, 16), sound)},
      {"nochannels.wav", riff_builder::WaveWithFormat(FormatData(kTagPcm, 0, 44100, 16), sound)},
      {"tag0.wav", riff_builder::WaveWithFormat(FormatData(0, 1, 44100, 16), sound)},
      {"ext_float.wav", riff_builder::WaveWithFormat(ExtensibleFormatData(kTagFloat, 1, 44100, 32), sound)},
      {"ext_float16.wav", riff_builder::WaveWithFormat(ExtensibleFormatData(kTagFloat, 1, 44100, 16), sound)},
      {"ext_pcm24.wav", riff_builder::WaveWithFormat(ExtensibleFormatData(kTagPcm, 1, 48000, 24), sound)},
      {"ext_quad.wav", riff_builder::WaveWithFormat(ExtensibleFormatData(kTagPcm, 4, 44100, 16), sound)},
      {"ext_cbsize0.wav", riff_builder::WaveWithFormat(extensible_short_cbsize, sound)},
      {"ext_cut.wav", riff_builder::WaveWithFormat(FormatData(kTagExtensible, 1, 44100, 16, 18), sound)},
      // Without its sample width: not known to be 16 bits.
      {"fmt14.wav", riff_builder::WaveWithFormat(Bytes(fmt16.begin(), fmt16.begin() + 14), sound)},
      {"stereo24.wav", riff_builder::WaveWithFormat(FormatData(kTagPcm, 2, 48000, 24), sound)},
      {"float8.wav", riff_builder::WaveWithFormat(FormatData(kTagFloat, 1, 44100, 8), sound)},
      {"alaw.wav", riff_builder::WaveWithFormat(FormatData(6, 1, 8000, 8), sound)},
      {"mulaw.wav", riff_builder::WaveWithFormat(FormatData(7, 1, 8000, 8), sound)},
  };
}

// Must print the hash just as the double's cvpcm logs it, 16 hex digits padded with zeros, because
// the tests compare whole log lines. The double hashes the samples as they lie in memory, so the
// bytes given here have to be in that same order.
std::string Fingerprint(const Bytes& bytes) {
  // Room for the 16 digits and the terminating zero.
  char text[20];
  std::snprintf(text, sizeof text, "%016" PRIx64, engine_double::Fingerprint(bytes.data(), bytes.size()));
  return text;
}

// Neighbouring samples differ by 37 modulo 65536. As 37 is odd, no value repeats within 65536
// samples, so a lost, shifted or swapped sample changes the fingerprint.
std::vector<int16_t> Ramp(size_t count) {
  std::vector<int16_t> samples(count);
  // The subtraction is done in size_t and wraps below zero for small i; the cast brings back the
  // signed value. Index 0 gives -20000 and 541 gives 17. From index 1427 the value passes 32767
  // and wraps, 32799 becoming -32737, which is fine for test data.
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(i * 37 - 20000);
  return samples;
}

// The program copied into bin/ of a tree of its own, with an engine library
// beside it (by default the double), run in a separate working folder. The
// installed tree's library folder (VOXKILNWIN_BIN_TO_LIB from bin/) lies
// inside the tree too, so nothing outside the test decides what is loaded.
class ProgramTest : public testing::Test {
 protected:
  // Leaves the program without an engine beside it. A test that needs one calls InstallEngine
  // itself, which lets the loading tests start from nothing.
  void SetUp() override {
    std::filesystem::create_directory(program_folder_);
    std::filesystem::copy_file(VOXKILNWIN_PROGRAM, program_folder_ / "voxkilnwin");
  }

  // The file name is the one the program looks for beside itself, whichever library is copied.
  // Overwriting is allowed so a test can replace the engine between runs.
  void InstallEngine(const std::string& library = VOXKILN_DOUBLE) {
    std::filesystem::copy_file(library, program_folder_ / "libvoxkiln.so",
                               std::filesystem::copy_options::overwrite_existing);
  }

  // Relative names in the arguments resolve in work_, where WriteSource puts the sources. Each
  // entry of extra is a NAME=value environment setting and holds for this run alone.
  ProgramRun Run(const std::vector<std::string>& arguments, std::vector<std::string> extra = {}) {
    // The double opens its log for appending, so without this a second run in the same test would
    // also show the calls of the first. Removing a log that does not exist is not an error.
    std::filesystem::remove(log_path());
    extra.push_back(std::string(engine_double::kLogVariable) + "=" + log_path());
    return run_program::RunProgram(program_folder_ / "voxkilnwin", arguments, work_.path().string(),
                                   captures_.path().string(), extra);
  }

  // The calls the double logged during the last run, one a line.
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    // The double logs a line as soon as it is loaded, so no log at all means that it was not
    // loaded, and that is reported as an empty list.
    if (!std::filesystem::exists(log_path())) return lines;
    std::istringstream text(test_files::ReadText(log_path()));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  void WriteSource(const std::string& name, const Bytes& bytes) { test_files::WriteBytes(work_ / name, bytes); }
  std::vector<std::string> WorkFiles() const { return test_files::FolderEntries(work_.path()); }
  // Kept out of work_, so the log does not turn up in WorkFiles and upset the checks on what the
  // program left there.
  std::string log_path() const { return captures_ / "calls.log"; }

  // Has to stay declared before program_folder_, which is initialised from its path; members are
  // initialised in the order of declaration.
  TempFolder tree_;
  const std::filesystem::path program_folder_ = tree_.path() / "bin";
  TempFolder work_;
  TempFolder captures_;
};

// ------------------------------------------------------------- failures

struct FailureCase {
  // Becomes the last part of the test's name, so it must be unique in the table and consist of
  // letters, digits and underscores.
  const char* name;
  std::vector<std::string> arguments;
  std::string message;          // all of standard error
  // False for the cases that fail on the arguments alone, true for those that fail on the source.
  // It fixes the order of checks: arguments, then engine, then source.
  bool engine_loaded;           // whether the checks got past binding the engine
};

// Some rows pin an order or a boundary. With frequency "abc" and volume "x" both wrong, just the
// frequency is reported. 4294967296 is 2 to the 32nd, which would become 0 if cut to 32 bits, and
// must be shown as typed. Volume -1 is refused although the volume test below converts with -256,
// so the refusal is not of negative volumes as such.
std::vector<FailureCase> FailureCases() {
  return {
      {"no_arguments", {}, kUsage, false},
      {"three_arguments", {"src.wav", "out.pcm", "15625"}, kUsage, false},
      {"freq_letters_before_bad_volume", {"src.wav", "out.pcm", "abc", "x"}, "Illigal convert freq. [abc]\n", false},
      {"freq_minus_one", {"src.wav", "out.pcm", "-1", "256"}, "Illigal convert freq. [-1]\n", false},
      {"freq_zero", {"src.wav", "out.pcm", "0", "256"}, "Illigal convert freq. [0]\n", false},
      {"freq_negative", {"src.wav", "out.pcm", "-15625", "256"}, "Illigal convert freq. [-15625]\n", false},
      {"freq_trailing_text", {"src.wav", "out.pcm", "15625Hz", "256"}, "Illigal convert freq. [15625Hz]\n", false},
      {"freq_beyond_int32", {"src.wav", "out.pcm", "4294967296", "256"}, "Illigal convert freq. [4294967296]\n", false},
      {"volume_minus_one", {"src.wav", "out.pcm", "15625", "-1"}, "Illigal volume. 100%=256 [-1]\n", false},
      {"volume_letters", {"src.wav", "out.pcm", "15625", "loud"}, "Illigal volume. 100%=256 [loud]\n", false},
      {"volume_empty", {"src.wav", "out.pcm", "15625", ""}, "Illigal volume. 100%=256 []\n", false},
      {"source_missing", {"none.wav", "out.pcm", "15625", "256"}, "Not found source file. [none.wav]\n", true},
      {"source_name_as_typed", {"./my src [1].wav", "out.pcm", "15625", "256"},
       "Not found source file. [./my src [1].wav]\n", true},
      {"source_is_folder", {"folder.wav", "out.pcm", "15625", "256"}, "Not found source file. [folder.wav]\n", true},
      {"source_empty_txt", {"empty.txt", "out.pcm", "15625", "256"}, "This file is empty. [empty.txt]\n", true},
      {"source_extension", {"mono.txt", "out.pcm", "15625", "256"}, "Not support format. [mono.txt]\n", true},
      {"source_not_riff", {"junk.wav", "out.pcm", "15625", "256"}, "Not support format. [junk.wav]\n", true},
      {"source_rate_zero", {"rate0.wav", "out.pcm", "15625", "256"}, "Not support format. [rate0.wav]\n", true},
      {"source_rate_beyond_int32", {"rate4g.wav", "out.pcm", "15625", "256"},
       "Not support format. [rate4g.wav]\n", true},
      {"source_stereo", {"stereo.wav", "out.pcm", "15625", "256"}, "Not support stereo format. [stereo.wav]\n", true},
      {"source_stereo_8bit", {"stereo8.wav", "out.pcm", "15625", "256"},
       "Not support stereo format. [stereo8.wav]\n", true},
      {"source_8bit", {"mono8.wav", "out.pcm", "15625", "256"}, "Not support 8bits format. [mono8.wav]\n", true},
      {"source_24bit", {"pcm24.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("pcm24.wav"), true},
      {"source_32bit_integer", {"pcm32.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("pcm32.wav"), true},
      {"source_32bit_float", {"float32.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("float32.wav"), true},
      {"source_tag3_16bit", {"float16.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("float16.wav"), true},
      {"source_ima_adpcm", {"ima.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("ima.wav"), true},
      {"source_4_channels", {"quad.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("quad.wav"), true},
      {"source_0_channels", {"nochannels.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("nochannels.wav"), true},
      {"source_tag0_16bit_mono", {"tag0.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("tag0.wav"), true},
      {"source_extensible_float", {"ext_float.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("ext_float.wav"), true},
      {"source_extensible_float_16bit", {"ext_float16.wav", "out.pcm", "15625", "256"},
       NotSupportedLayout("ext_float16.wav"), true},
      {"source_extensible_24bit", {"ext_pcm24.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("ext_pcm24.wav"), true},
      {"source_extensible_4_channels", {"ext_quad.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("ext_quad.wav"), true},
      {"source_extensible_cbsize_0", {"ext_cbsize0.wav", "out.pcm", "15625", "256"},
       NotSupportedLayout("ext_cbsize0.wav"), true},
      {"source_extensible_without_extension", {"ext_cut.wav", "out.pcm", "15625", "256"},
       NotSupportedLayout("ext_cut.wav"), true},
      {"source_fmt_without_width", {"fmt14.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("fmt14.wav"), true},
      // The two refusals with messages of their own keep them, in their order.
      {"source_stereo_24bit", {"stereo24.wav", "out.pcm", "15625", "256"}, "Not support stereo format. [stereo24.wav]\n",
       true},
      {"source_8bit_tag3", {"float8.wav", "out.pcm", "15625", "256"}, "Not support 8bits format. [float8.wav]\n", true},
      // Companded 8-bit codes of 16-bit sound: the 8-bit message, and what converts them.
      {"source_alaw", {"alaw.wav", "out.pcm", "15625", "256"}, "Not support 8bits format. [alaw.wav]\n" + kWhatIsTaken, true},
      {"source_mulaw", {"mulaw.wav", "out.pcm", "15625", "256"}, "Not support 8bits format. [mulaw.wav]\n" + kWhatIsTaken,
       true},
      {"source_name_outside_ascii", {"\xE9\x9F\xB3\xE5\xA3\xB0_\xCF\x86\xCF\x89\xCE\xBD\xCE\xAE.wav", "out.pcm", "15625", "256"},
       "Not found source file. [\xE9\x9F\xB3\xE5\xA3\xB0_\xCF\x86\xCF\x89\xCE\xBD\xCE\xAE.wav]\n", true},
      {"source_data_beyond_int32", {"huge.wav", "out.pcm", "15625", "256"},
       "Source data too large. [huge.wav]\n", true},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase. Without it a failing case would be printed as raw bytes of the struct.
void PrintTo(const FailureCase& failure, std::ostream* os) { *os << failure.name; }

class FailureTest : public ProgramTest, public testing::WithParamInterface<FailureCase> {};

// Every source is written for every case, so the cases differ in their arguments alone and the
// listing of the folder is the same for all.
TEST_P(FailureTest, ShowsItsMessageAndWritesNothing) {
  // Installed even for the cases that must not load it: an empty log then proves that the program
  // stopped earlier, not that there was nothing to load.
  InstallEngine();
  const Bytes samples = Pcm16({1, 2, 3, 4});
  WriteSource("empty.txt", {});
  // The content is a valid WAVE file, so the refusal can rest on the extension alone. empty.txt
  // has the same extension but must be reported as empty, which puts the size check first.
  WriteSource("mono.txt", riff_builder::SimpleWave(44100, {1, 2}));
  WriteSource("junk.wav", Bytes(64, 'j'));
  WriteSource("rate0.wav", riff_builder::SimpleWave(0, {1, 2}));
  // 0x80000000 is 2147483648, one more than an int32_t holds, so a rate kept in 32 signed bits
  // would turn negative.
  WriteSource("rate4g.wav", riff_builder::SimpleWave(0x80000000u, {1, 2}));
  WriteSource("stereo.wav", riff_builder::SimpleWave(44100, {1, 2}, 2, 16));
  WriteSource("stereo8.wav", riff_builder::SimpleWave(44100, {1, 2}, 2, 8));
  WriteSource("mono8.wav", riff_builder::SimpleWave(44100, {1, 2}, 1, 8));
  // Declares 2147483648 bytes but holds 8. The declared size has to be refused as too large,
  // before the file is treated as a short one whose missing bytes become silence.
  WriteSource("huge.wav", RiffBuilder().Chunk("fmt ", FormatData(1, 1, 44100, 16)).Declaring("data", 0x80000000u, samples).Wave());
  for (const auto& [name, bytes] : LayoutSources()) WriteSource(name, bytes);
  // A folder with a valid source extension: the name exists, yet it must be reported as not found.
  std::filesystem::create_directory(work_ / "folder.wav");
  // Taken after the last source is in place, so any difference after the run comes from the
  // program, be it a destination or a leftover temporary file.
  const std::vector<std::string> before = WorkFiles();

  const ProgramRun run = Run(GetParam().arguments);
  EXPECT_NE(run.exit_code, 0);
  EXPECT_EQ(run.err, GetParam().message);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(WorkFiles(), before);
  // Loaded or not, the engine is never asked to do anything.
  if (GetParam().engine_loaded) {
    // This line comes from the library's constructor. Each exported function of the double logs
    // its own call, so nothing after it means no engine function ran.
    EXPECT_THAT(Calls(), ElementsAre("loaded"));
  } else {
    EXPECT_THAT(Calls(), ElementsAre());
  }
}

// Names each test after its case instead of its index, so a failure can be found in the table and
// run by name.
INSTANTIATE_TEST_SUITE_P(Messages, FailureTest, testing::ValuesIn(FailureCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ProgramTest, EngineThatCannotBeBoundIsReportedBeforeTheSourceIsLookedAt) {
  enum class Beside { kNothing, kDoubleWithoutCvpcmFin, kNotALibrary };
  const struct {
    Beside beside;    // what sits beside the program as libvoxkiln.so
    // Just a part is matched, since the rest of the wording belongs to the system's loader.
    const char* reason;  // part of the second line, the loader's reason
  } cases[] = {
      {Beside::kNothing, "libvoxkiln.so"},
      {Beside::kDoubleWithoutCvpcmFin, "cvpcmFin"},
      {Beside::kNotALibrary, "libvoxkiln.so"},
  };
  for (const auto& c : cases) {
    // Clears what the previous case left, so kNothing really runs without a library and the other
    // two start clean.
    std::filesystem::remove(program_folder_ / "libvoxkiln.so");
    if (c.beside == Beside::kDoubleWithoutCvpcmFin) InstallEngine(VOXKILN_DOUBLE_INCOMPLETE);
    if (c.beside == Beside::kNotALibrary) test_files::WriteBytes(program_folder_ / "libvoxkiln.so", Bytes(100, 'x'));
    // The source is missing on purpose. If the program looked at it before binding the engine, the
    // first line would be "Not found source file." instead.
    const ProgramRun run = Run({"none.wav", "out.pcm", "15625", "256"});
    EXPECT_NE(run.exit_code, 0) << c.reason;
    const size_t line_end = run.err.find('\n');
    // Stops the test here, because npos + 1 wraps to 0 and the check of the second line would then
    // search the whole output.
    ASSERT_NE(line_end, std::string::npos) << c.reason;
    EXPECT_EQ(run.err.substr(0, line_end), "Can not load voxkiln.dll") << c.reason;
    EXPECT_THAT(run.err.substr(line_end + 1), testing::HasSubstr(c.reason));
    EXPECT_THAT(WorkFiles(), ElementsAre()) << c.reason;
  }
}

// The engine comes from beside the program or from the installed tree's
// library folder, by full path; a library that only the system's search
// would find (the working folder, LD_LIBRARY_PATH) is never loaded.
TEST_F(ProgramTest, EngineIsLoadedFromBesideTheProgramOrTheInstalledLibraryFolderOnly) {
  const std::filesystem::path installed = program_folder_ / VOXKILNWIN_BIN_TO_LIB;
  // Named by LD_LIBRARY_PATH in all three cases, but it holds a library in just one of them; in
  // the others it is an empty folder.
  const TempFolder search_path;
  const struct {
    const char* name;
    std::filesystem::path folder;  // where the double is put as libvoxkiln.so
    bool loaded;
  } cases[] = {
      {"working folder", work_.path(), false},
      {"LD_LIBRARY_PATH", search_path.path(), false},
      {"installed library folder", installed, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(c.folder);
    // Without the overwrite option this throws if the file is already there, so each case relies
    // on the removal at the end of the loop.
    std::filesystem::copy_file(VOXKILN_DOUBLE, c.folder / "libvoxkiln.so");
    const ProgramRun run =
        Run({"none.wav", "out.pcm", "15625", "256"}, {"LD_LIBRARY_PATH=" + search_path.path().string()});
    EXPECT_NE(run.exit_code, 0);
    if (c.loaded) {
      // The message about the missing source comes after binding, so it shows that the engine was
      // accepted.
      EXPECT_EQ(run.err, "Not found source file. [none.wav]\n");
      EXPECT_THAT(Calls(), ElementsAre("loaded"));
    } else {
      EXPECT_THAT(run.err, testing::StartsWith("Can not load voxkiln.dll\n"));
      // The constructor logs on load, even if no function were bound afterwards, so an empty log
      // shows that the library was not opened at all.
      EXPECT_THAT(Calls(), ElementsAre());
    }
    std::filesystem::remove(c.folder / "libvoxkiln.so");
  }
}

// ------------------------------------------------------------- conversions

TEST_F(ProgramTest, ConvertsThroughTheEngineAndWritesExactlyItsBytes) {
  InstallEngine();
  const std::vector<int16_t> samples = Ramp(4410);
  WriteSource("voice.wav", riff_builder::SimpleWave(44100, samples));
  // The two arguments after the volume must be ignored without a message.
  const ProgramRun run = Run({"voice.wav", "voice.pcm", "15625", "256", "ignored", "also"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  // Uses the double's own order of integer divisions, because another order could round
  // differently: 4410 x 15625 / 44100 is 1562, and half of that is 781.
  const int64_t n = int64_t{4410} * 15625 / 44100 / 2;
  // ElementsAre fixes the order as well as the calls. The last line says that the flush is written
  // at offset 781, straight after the bytes cvpcm returned. 0.479999989 is 0.48 as a float printed
  // with nine digits.
  EXPECT_THAT(Calls(), ElementsAre("loaded", "set_freq 44100 15625", "set_vol 1",
                                   "set_filter 0 0.0625 2 0.479999989", "initM6258",
                                   "cvpcm count=4410 samples=" + Fingerprint(Pcm16(samples)),
                                   "cvpcmFin at=" + std::to_string(n)));
  // 781 code bytes followed by the 3 flush bytes, 784 in all. A gap, an overlap or a wrong length
  // at the join breaks the comparison.
  Bytes expected;
  for (int64_t i = 0; i < n; ++i) expected.push_back(engine_double::CodeByte(i));
  for (int32_t i = 0; i < engine_double::kFinBytes; ++i) expected.push_back(engine_double::FinByte(i));
  EXPECT_EQ(test_files::ReadBytes(work_ / "voice.pcm"), expected);
  EXPECT_THAT(WorkFiles(), ElementsAre("voice.pcm", "voice.wav"));
}

// 16-bit mono PCM however its "fmt " chunk is written: the samples reach the
// engine as they are.
TEST_F(ProgramTest, EveryFormOf16BitMonoPcmConverts) {
  InstallEngine();
  const std::vector<int16_t> samples = Ramp(300);
  const struct {
    const char* name;
    Bytes format;
  } cases[] = {
      {"plain", FormatData(kTagPcm, 1, 22050, 16)},
      {"with_cbsize", FormatData(kTagPcm, 1, 22050, 16, 18)},
      {"with_40_bytes", FormatData(kTagPcm, 1, 22050, 16, 40)},
      {"extensible_pcm", ExtensibleFormatData(kTagPcm, 1, 22050, 16)},
  };
  for (const auto& c : cases) {
    WriteSource("src.wav", riff_builder::WaveWithFormat(c.format, samples));
    const ProgramRun run = Run({"src.wav", "out.pcm", "15625", "256"});
    ASSERT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
    EXPECT_THAT(Calls(), testing::Contains("cvpcm count=300 samples=" + Fingerprint(Pcm16(samples)))) << c.name;
  }
}

TEST_F(ProgramTest, VolumeIsAFractionOf256InSinglePrecision) {
  InstallEngine();
  // The mixed-case extension also checks that it is matched without regard to case.
  WriteSource("v.Wav", riff_builder::SimpleWave(8000, {5, 6}));
  const struct {
    const char* argument;
    const char* factor;
  } cases[] = {
      {"256", "1"},   {"512", "2"},     {"-256", "-1"},         {"0", "0"},
      {"128", "0.5"}, {"1", "0.00390625"}, {"2147483647", "8388608"},
  };
  // The factor is the argument divided by 256: 128 gives 0.5 and 1 gives 0.00390625. 2147483647
  // has no exact float and rounds to 2147483648, which gives 8388608.
  for (const auto& c : cases) {
    const ProgramRun run = Run({"v.Wav", "v.pcm", "8000", c.argument});
    ASSERT_EQ(run.exit_code, 0) << c.argument << run.err;
    EXPECT_THAT(Calls(), testing::Contains(std::string("set_vol ") + c.factor)) << c.argument;
  }
}

TEST_F(ProgramTest, AdpcmSourceIsDecodedDoubledAndReencodedFrom15625Hz) {
  InstallEngine();
  // Bytes on both sides of the point where doubling overflows. 0x7F decodes to 16256 and doubles
  // to 32512, which fits; 0x80 decodes to 16384 and doubles to 32768, which wraps to -32768.
  const Bytes adpcm{0x00, 0x01, 0x7F, 0x80, 0xFF};
  WriteSource("old.ADP", adpcm);
  const ProgramRun run = Run({"old.ADP", "new.pcm", "31250", "256"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<int16_t> doubled;
  for (uint8_t byte : adpcm) {
    for (int half = 0; half < 2; ++half) {
      const int32_t sample = engine_double::DecodedSample(byte, half);
      // Expects the doubling to wrap modulo 65536 rather than clip: 0xFF decodes to 32640, doubles
      // to 65280 and ends as -256.
      doubled.push_back(static_cast<int16_t>(static_cast<uint16_t>(sample * 2)));
    }
  }
  // The engine is initialised twice, before decoding and again before encoding. Five bytes hold
  // ten samples, and from 15625 Hz to 31250 Hz the double writes 10 x 2 / 2 = 10 bytes, hence
  // at=10.
  EXPECT_THAT(Calls(), ElementsAre("loaded", "initM6258", "adpcm2pcm count=5", "set_freq 15625 31250",
                                   "set_vol 1", "set_filter 0 0.0625 2 0.479999989", "initM6258",
                                   "cvpcm count=10 samples=" + Fingerprint(Pcm16(doubled)), "cvpcmFin at=10"));
  EXPECT_EQ(test_files::ReadBytes(work_ / "new.pcm").size(), 10u + engine_double::kFinBytes);
}

// A "data" chunk that declares more than the file holds: the missing bytes
// are converted as silence, as always, with status 0 and one line saying so.
TEST_F(ProgramTest, ShortDataChunkIsZeroFilledAndSaysSo) {
  InstallEngine();
  const Bytes held = Pcm16({100, 200, 300});
  WriteSource("short.wav", RiffBuilder().Chunk("fmt ", FormatData(kTagPcm, 1, 8000, 16)).Declaring("data", 1000, held).Wave());
  const ProgramRun run = Run({"short.wav", "short.pcm", "8000", "256"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "Source data shorter than its header declares: 994 of 1000 bytes are missing and converted as "
                     "silence. [short.wav]\n");
  // The declared 1000 bytes make 500 samples. The three that are held, 6 bytes, come first, and
  // the other 994 bytes are zeros.
  std::vector<int16_t> samples(500, 0);
  samples[0] = 100, samples[1] = 200, samples[2] = 300;
  EXPECT_THAT(Calls(), testing::Contains("cvpcm count=500 samples=" + Fingerprint(Pcm16(samples))));
}

TEST_F(ProgramTest, EmptyDataChunkGivesAnEmptyDestination) {
  InstallEngine();
  WriteSource("silent.wav", riff_builder::SimpleWave(44100, {}));
  const ProgramRun run = Run({"silent.wav", "silent.pcm", "15625", "256"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The engine is still called with no samples, and the fingerprint is the hash of zero bytes. The
  // double's flush returns 0 when nothing was encoded, so the destination is created but stays
  // empty.
  EXPECT_THAT(Calls(), testing::IsSupersetOf({"cvpcm count=0 samples=" + Fingerprint({}), std::string("cvpcmFin at=0")}));
  ASSERT_TRUE(std::filesystem::exists(work_ / "silent.pcm"));
  EXPECT_EQ(std::filesystem::file_size(work_ / "silent.pcm"), 0u);
}

TEST_F(ProgramTest, ExistingDestinationIsReplacedOnSuccessAndKeptOnFailure) {
  InstallEngine();
  WriteSource("a.wav", riff_builder::SimpleWave(44100, Ramp(441)));
  // Longer than the 81 bytes of the later conversion, so a destination overwritten in place
  // without being cut would show in its size.
  const Bytes old_content(5000, 0x42);
  WriteSource("out.pcm", old_content);
  // 441 samples (882 bytes) at 44100 Hz to 15625 Hz: est = 312, so 334 bytes
  // from cvpcm trip the guard (4 x 334 >= 312 + 1024) while still inside
  // OutData's est + 2048 bytes.
  ProgramRun run = Run({"a.wav", "out.pcm", "15625", "256"},
                       {std::string(engine_double::kCvpcmBytesVariable) + "=334"});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_EQ(run.err, "Can not convert: output too large. [a.wav]\n");
  // The last call is cvpcm, so the program gave up before asking for the flush.
  EXPECT_EQ(Calls().back(), "cvpcm count=441 samples=" + Fingerprint(Pcm16(Ramp(441))));
  EXPECT_EQ(test_files::ReadBytes(work_ / "out.pcm"), old_content);

  // Runs without the forced byte count, as Run passes on just the settings of its own call, and
  // the same source now converts.
  run = Run({"a.wav", "out.pcm", "15625", "256"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // 441 x 15625 / 44100 is 156, half of it 78, and the 3 flush bytes make 81.
  EXPECT_EQ(test_files::ReadBytes(work_ / "out.pcm").size(), size_t{441 * 15625 / 44100 / 2 + 3});
  EXPECT_THAT(WorkFiles(), ElementsAre("a.wav", "out.pcm"));
}

TEST_F(ProgramTest, DestinationThatCannotBeWrittenIsNamedWithTheReason) {
  InstallEngine();
  WriteSource("a.wav", riff_builder::SimpleWave(44100, Ramp(100)));
  std::filesystem::create_directory(work_ / "taken.pcm");
  const struct {
    const char* destination;
    const char* reason;
    bool converted;  // whether the engine converted before the write failed
  } cases[] = {
      {"missing/out.pcm", "No such file or directory", true},
      // A folder is refused before converting, in the same words as any folder.
      {"taken.pcm", "Is a directory", false},
      {"taken.pcm/", "Is a directory", false},
      {".", "Is a directory", false},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Run({"a.wav", c.destination, "15625", "256"});
    EXPECT_NE(run.exit_code, 0) << c.destination;
    EXPECT_EQ(run.err, std::string("Can not write destination file. [") + c.destination + "]\n" + c.reason + "\n");
    // The first logged line is the loading itself, so more than one line means that the conversion
    // was started.
    EXPECT_EQ(Calls().size() > 1, c.converted) << c.destination;
    // The missing folder must not be created for the destination, and no partial output may be
    // left beside the source.
    EXPECT_THAT(WorkFiles(), ElementsAre("a.wav", "taken.pcm")) << c.destination;
    EXPECT_TRUE(std::filesystem::is_empty(work_ / "taken.pcm"));
  }
}

}  // namespace
