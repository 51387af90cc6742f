// The 32-bit Windows build of voxkilnwin and voxkiln.dll, run under Wine,
// against the native build: the same sources and arguments must give the
// same destination bytes, the same messages and the same exit status. On
// Windows each message is also shown in a message box, which the modal
// runner records and answers with OK.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/riff_builder.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using riff_builder::Bytes;
using riff_builder::ExtensibleFormatData;
using riff_builder::FormatData;
using riff_builder::kTagFloat;
using riff_builder::kTagImaAdpcm;
using riff_builder::kTagPcm;
using riff_builder::Pcm16;
using riff_builder::RiffBuilder;
using run_program::ProgramRun;
using test_files::TempFolder;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// Compared exactly with the caption of each box that ExpectOneMessage checks.
const std::string kProgramTitle = "voxkilnwin";
// The message box's one button: IDOK, labelled OK.
const std::string kOkButtonOnly = "1:OK";
// Kept in the box's form, with CR LF between its lines. FailureTest passes it through NativeLines
// to get what the native build must print, so the text stands here once for both builds.
const std::string kUsage =
    "Wave to MSM6258(X68k) ADPCM converter.\r\n"
    "Params: voxkilnwin.exe SrcFN DstFN DstFreq(Hz) Volume(100%=256)";

// The refusal of a WAVE layout other than 16-bit mono PCM, as the box shows it.
std::string NotSupportedLayout(const std::string& name) {
  return "Not support format. [" + name +
         "]\r\nvoxkilnwin takes 16-bit mono PCM WAVE files; voxkiln encode converts other layouts.";
}

// Names in Japanese and Greek, which the prefix's ANSI code page (1252, that
// of its English locale) cannot spell, in UTF-8.
const std::string kVoiceName = "\xE9\x9F\xB3\xE5\xA3\xB0_\xCF\x86\xCF\x89\xCE\xBD\xCE\xAE.wav";  // 音声_φωνή.wav
const std::string kOutputName = "\xE5\x87\xBA\xE5\x8A\x9B_\xCE\xAD\xCE\xBE\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82.pcm";  // 出力_έξοδος.pcm
const std::string kFolderName = "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80_\xCF\x86\xCE\xAC\xCE\xBA\xCE\xB5\xCE\xBB\xCE\xBF\xCF\x82";  // フォルダ_φάκελος
const std::string kMissingName = "\xE7\x84\xA1\xE3\x81\x84_\xCE\xBB\xCE\xB5\xCE\xAF\xCF\x80\xCE\xB5\xCE\xB9.wav";  // 無い_λείπει.wav

// The Windows name of a host path, through the Z: drive Wine maps to "/".
std::string WinePath(const fs::path& path) {
  // The path is made absolute first, because a relative one has no meaning after "Z:", and
  // lexically_normal then folds "." and ".." out of the text without touching the disk. A host
  // path /tmp/a/../report becomes Z:\tmp\report.
  std::string name = "Z:" + fs::absolute(path).lexically_normal().string();
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

// The Unix side in UTF-8 whatever the test's own locale, so that Wine maps
// the programs' UTF-16 names to the UTF-8 names the tests write and read.
std::vector<std::string> WineEnvironment() {
  // WINEDEBUG=-all keeps Wine's own diagnostics out of standard error, which the tests compare
  // byte for byte. The empty override for mscoree and mshtml disables both libraries, so that Wine
  // does not offer to install Mono or Gecko while a test waits.
  return {"WINEPREFIX=" VOXKILN_WINE_PREFIX, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=", "LC_ALL=C.UTF-8"};
}

// A message as the native build prints it: each CR LF a LF, and a LF after.
std::string NativeLines(const std::string& message) {
  std::string lines;
  for (size_t i = 0; i < message.size(); ++i) {
    // Only a CR directly before a LF is dropped; a lone CR, also one at the very end, stays.
    // "a\r\nb" becomes "a\nb\n" once the final LF is added.
    if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') continue;
    lines += message[i];
  }
  return lines + "\n";
}

// For text without a line break find_first_of gives npos, and substr then returns the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// Undoes the escapes in one field of the runner's report. It has to run after the report is split
// into lines and columns, since a tab or line break that belongs to a message would otherwise be
// taken for a separator.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    // The increment consumes the escaped character together with its backslash, so an escaped
    // backslash followed by the letter n yields a backslash and an n, not a line break. A code
    // other than r, n or t stands for itself, and a lone backslash at the end is kept by the
    // branch above.
    const char code = text[++i];
    out += code == 'r' ? '\r' : code == 'n' ? '\n' : code == 't' ? '\t' : code;
  }
  return out;
}

// Filled from one "box" line of the runner's report, in the order of its columns, with the escapes
// already undone.
struct MessageBoxShown {
  std::string caption;
  std::string text;
  std::string buttons;  // id:label, comma-separated
};

// What RunWindows learned about one run. The exit status comes from the runner's report and not
// from the Wine process, whose own status tells only how the runner fared.
struct WindowsRun {
  bool ended = false;  // false: still running at the runner's deadline
  // Stays -1 when the report has no exit line, so it means something only when ended is true.
  int exit_code = -1;
  std::vector<MessageBoxShown> boxes;
  std::string out;  // the program's standard output
  std::string err;  // its standard error
  // When this is not empty the report was not read: boxes is empty and ended is false whatever the
  // program did. Checks therefore assert on this field before the others.
  std::string runner_failure;  // what went wrong with the runner itself
};

// Sources, each built the same for both builds.
using SourceMaker = std::function<Bytes()>;

// Deterministic test signal: two tones and noise, within the 16-bit range.
std::vector<int16_t> Signal(size_t count, uint32_t seed) {
  // The same count and seed give the same samples in each call, so a source can be rebuilt at will
  // and both builds can be judged on equal input.
  std::vector<int16_t> samples(count);
  uint32_t state = seed;
  int32_t phase_a = 0;
  int32_t phase_b = 0;
  for (size_t i = 0; i < count; ++i) {
    // The unsigned arithmetic wraps modulo 2^32, which is well defined in C++. The noise below is
    // taken from the upper 16 bits because the low bits of such a generator repeat after short
    // periods.
    state = state * 1664525u + 1013904223u;
    phase_a = (phase_a + 97) % 2000;
    phase_b = (phase_b + 13) % 300;
    // A triangle wave: phase 0 gives -7000, phase 999 gives 6986, phase 1000 gives 7000 and phase
    // 1999 gives -6986, so neither the turn at 1000 nor the wrap at 2000 makes a jump.
    const int32_t tone_a = phase_a < 1000 ? phase_a * 14 - 7000 : 21000 - phase_a * 14;
    const int32_t tone_b = phase_b < 150 ? 6000 : -6000;
    const int32_t noise = static_cast<int16_t>(state >> 16) / 4;
    // The extremes are 7000 + 6000 + 8191 = 21191 and -7000 - 6000 - 8192 = -21192, so the
    // narrowing loses nothing. Raising an amplitude needs this sum checked again.
    samples[i] = static_cast<int16_t>(tone_a + tone_b + noise);
  }
  return samples;
}

// Has the signature of a SourceMaker, so the case table can name it directly.
Bytes ExampleWave() { return test_files::ReadBytes(VOXKILN_EXAMPLE_WAV); }

// The rate also seeds the noise, so waves of different rates differ in content as well as in their
// headers. The lambda copies its parameters because it is called long after this function has
// returned.
SourceMaker Wave(uint32_t rate, size_t count) {
  return [=] { return riff_builder::SimpleWave(rate, Signal(count, rate)); };
}

// A data chunk of an odd byte count: the last byte is no whole sample.
SourceMaker WaveWithOddDataBytes(uint32_t rate, size_t count) {
  return [=] {
    Bytes data = Pcm16(Signal(count, rate));
    // With 11025 samples the chunk grows from 22050 to 22051 bytes. Both builds have to treat the
    // leftover byte alike for their outputs to match.
    data.push_back(0x5A);
    return RiffBuilder().Chunk("fmt ", FormatData(1, 1, rate, 16)).Chunk("data", data).Wave();
  };
}

// An 18-byte format chunk with a list chunk before the data.
SourceMaker WaveWithExtraChunks(uint32_t rate, size_t count) {
  return [=] {
    // The list chunk lies between format and data, so a reader that expects the samples at a fixed
    // offset would convert the wrong bytes. Its 7 bytes are an odd length, the case in which RIFF
    // calls for a pad byte.
    return RiffBuilder()
        .Chunk("fmt ", FormatData(1, 1, rate, 16, 18))
        .Chunk("LIST", Bytes(7, 'i'))
        .Chunk("data", Pcm16(Signal(count, rate)))
        .Wave();
  };
}

// A data chunk declaring twice the samples the file holds.
SourceMaker WaveDeclaringMoreData(uint32_t rate, size_t count) {
  return [=] {
    // For 8000 samples this is 16000 bytes, while the chunk header below announces 32000. The
    // conversion must still succeed and give the same bytes in both builds.
    const Bytes data = Pcm16(Signal(count, rate));
    return RiffBuilder()
        .Chunk("fmt ", FormatData(1, 1, rate, 16))
        .Declaring("data", static_cast<uint32_t>(data.size() * 2), data)
        .Wave();
  };
}

// The "fmt " chunk data format, with 16-bit samples as data.
SourceMaker WaveWithFormat(Bytes format, uint32_t rate, size_t count) {
  // The format is held by value inside the lambda, since the caller's temporary is gone by the
  // time the source is built.
  return [=] { return riff_builder::WaveWithFormat(format, Signal(count, rate)); };
}

// Headerless MSM6258 bytes, every code value in turn and some at random.
Bytes AdpcmBytes() {
  Bytes bytes;
  uint32_t state = 7;
  for (int i = 0; i < 6000; ++i) {
    state = state * 1664525u + 1013904223u;
    // The first 256 bytes count from 0 to 255, which covers each pair of 4-bit codes a byte can
    // hold; the other 5744 come from the generator's top byte. The generator also advances during
    // the counting part.
    bytes.push_back(i < 256 ? static_cast<uint8_t>(i) : static_cast<uint8_t>(state >> 24));
  }
  return bytes;
}

// The example converted to 15625 Hz by the native build: a real ADPCM file.
Bytes AdpcmOfExample() {
  // The initializer runs at the first call and its result is shared by later ones, so the
  // conversion happens once per process. If it throws, the static stays uninitialized and the next
  // call tries again.
  static const Bytes adpcm = [] {
    TempFolder work;
    TempFolder captures;
    test_files::WriteBytes(work / "voice.wav", ExampleWave());
    // The source comes from the native build alone, so a difference in the Windows build cannot
    // alter the input on which both are then compared.
    const ProgramRun run = run_program::RunProgram(VOXKILN_NATIVE_BIN "/voxkilnwin",
                                                   {"voice.wav", "voice.pcm", "15625", "256"},
                                                   work.path().string(), captures.path().string(), {});
    // An exception, because the fatal assertions of GoogleTest need a function that returns void.
    // GoogleTest reports it as a failure of the test that asked for the bytes.
    if (run.exit_code != 0) throw std::runtime_error("native conversion failed: " + run.err);
    return test_files::ReadBytes(work / "voice.pcm");
  }();
  return adpcm;
}

// Both builds, each copied into a folder of its own and run in a working
// folder of its own; the Windows one runs under Wine through the modal runner.
class TwoBuildsTest : public testing::Test {
 protected:
  // Runs anew for each test with fresh folders, which copy_file relies on, as it throws when the
  // target exists. A derived fixture that overrides this must call it first.
  void SetUp() override {
    fs::copy_file(VOXKILN_NATIVE_BIN "/voxkilnwin", native_bin_ / "voxkilnwin");
    fs::copy_file(VOXKILN_NATIVE_BIN "/libvoxkiln.so", native_bin_ / "libvoxkiln.so");
    fs::copy_file(VOXKILN_WIN32_BIN "/voxkilnwin.exe", windows_bin_ / "voxkilnwin.exe");
    InstallWindowsEngine(VOXKILN_WIN32_BIN "/voxkiln.dll");
  }

  // What sits beside voxkilnwin.exe as voxkiln.dll; an empty path removes it.
  void InstallWindowsEngine(const std::string& library) {
    // The old library has to go before the copy, since copy_file does not overwrite by default.
    // Removing a file that is not there is no error, so this also works at the first call and
    // repeatedly within one test.
    fs::remove(windows_bin_ / "voxkiln.dll");
    if (!library.empty()) fs::copy_file(library, windows_bin_ / "voxkiln.dll");
  }

  // The name is a host path relative to each working folder, so a folder in it is set off with a
  // forward slash for both builds, whatever separator the program is later given.
  void WriteBoth(const std::string& name, const Bytes& bytes) {
    test_files::WriteBytes(native_work_ / name, bytes);
    test_files::WriteBytes(windows_work_ / name, bytes);
  }

  // Creates one level only, so the parent of a nested name has to exist already.
  void MakeFolderInBoth(const std::string& name) {
    fs::create_directory(native_work_ / name);
    fs::create_directory(windows_work_ / name);
  }

  // Relative arguments resolve against the native working folder, just as those of RunWindows do
  // against the Windows one. This lets a test hand the same argument list to both.
  ProgramRun RunNative(const std::vector<std::string>& arguments) {
    return run_program::RunProgram(native_bin_ / "voxkilnwin", arguments, native_work_.path().string(),
                                   native_captures_.path().string(), {});
  }

  // Wine starts the modal runner, the runner starts voxkilnwin.exe and writes a report, and the
  // report is parsed here. Standard output and error are taken from the Wine process as captured.
  WindowsRun RunWindows(const std::vector<std::string>& arguments, bool with_stderr = true) {
    const fs::path report = windows_captures_.path() / "report";
    // Tests may call this several times. A report left from an earlier run would pass the
    // existence check below and be read as the result of a run that wrote none.
    fs::remove(report);
    // The report path and the program path are Z: names because they are opened by a Windows
    // program. The timeout is 20 seconds, after which a run with an unanswered box counts as not
    // ended.
    std::vector<std::string> command{VOXKILN_MODAL_RUNNER, "--report", WinePath(report), "--timeout-ms", "20000"};
    if (!with_stderr) command.push_back("--no-stderr");
    // The runner's own options come before this path; what follows it are the arguments of
    // voxkilnwin.exe, passed on unchanged.
    command.push_back(WinePath(windows_bin_.path() / "voxkilnwin.exe"));
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ProgramRun wine = run_program::RunProgram(VOXKILN_WINE, command, windows_work_.path().string(),
                                                    windows_captures_.path().string(), WineEnvironment());
    WindowsRun run;
    run.out = wine.out;
    run.err = wine.err;
    // Judges the runner and not the program: a refusal by voxkilnwin still leaves the runner with
    // status 0 and appears as an exit line in the report. Returning here keeps a partial report
    // from being taken for a result.
    if (wine.exit_code != 0 || !fs::exists(report)) {
      run.runner_failure = "runner exit " + std::to_string(wine.exit_code) + ": " + wine.err;
      return run;
    }
    std::istringstream lines(test_files::ReadText(report.string()));
    for (std::string line; std::getline(lines, line);) {
      // Columns are separated by tabs and unescaped one by one. A line with "exit" and "1" has two
      // fields and sets the status to 1; a line of another kind or column count is passed over.
      std::vector<std::string> fields;
      std::istringstream columns(line);
      for (std::string field; std::getline(columns, field, '\t');) fields.push_back(Unescaped(field));
      if (fields.size() == 4 && fields[0] == "box") run.boxes.push_back({fields[1], fields[2], fields[3]});
      if (fields.size() == 2 && fields[0] == "exit") {
        run.ended = true;
        run.exit_code = std::stoi(fields[1]);
      }
    }
    return run;
  }

  Bytes NativeFile(const std::string& name) const { return test_files::ReadBytes(native_work_ / name); }
  Bytes WindowsFile(const std::string& name) const { return test_files::ReadBytes(windows_work_ / name); }
  std::vector<std::string> NativeFiles() const { return test_files::FolderEntries(native_work_.path()); }
  std::vector<std::string> WindowsFiles() const { return test_files::FolderEntries(windows_work_.path()); }

  // Each build has a folder for its binaries, one to work in and one for captures. With the
  // captures and the report kept elsewhere, a listing of a working folder shows just the sources
  // and what the program made. TempFolder's lifetime here is that of the single test.
  TempFolder native_bin_;
  TempFolder windows_bin_;
  TempFolder native_work_;
  TempFolder windows_work_;
  TempFolder native_captures_;
  TempFolder windows_captures_;
};

// A run of the Windows build that ended after showing exactly one message
// box, message, which also went to standard error when there was one.
void ExpectOneMessage(const WindowsRun& run, const std::string& message, bool with_stderr = true) {
  // The runner's failure is asserted first so that its text is reported, rather than a misleading
  // complaint about a missing box. A fatal assertion ends this helper only; the calling test goes
  // on.
  ASSERT_EQ(run.runner_failure, "");
  ASSERT_TRUE(run.ended) << "still running: a message box was not answered";
  EXPECT_EQ(run.exit_code, 1);
  // Fatal, because the checks below index the first box.
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].caption, kProgramTitle);
  EXPECT_EQ(run.boxes[0].text, message);
  EXPECT_EQ(run.boxes[0].buttons, kOkButtonOnly);
  // The captured text is compared without any line-end conversion, so the Windows build must end
  // its message with CR LF. When the program was given no standard error, nothing at all may
  // arrive there.
  EXPECT_EQ(run.err, with_stderr ? message + "\r\n" : "");
  EXPECT_EQ(run.out, "");
}

// A success shows no box; standard error holds the notes given (the lines of
// the native build's, ended by CR LF), nothing else.
void ExpectQuietSuccess(const WindowsRun& run, const std::string& native_notes = "") {
  ASSERT_EQ(run.runner_failure, "");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(run.boxes.empty()) << run.boxes[0].text;
  std::string notes;
  for (const char c : native_notes) notes += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(run.err, notes);
  EXPECT_EQ(run.out, "");
}

// ------------------------------------------------------------- conversions

struct ConversionCase {
  // One conversion that must succeed in both builds. The name becomes part of the test's name, so
  // it has to be unique and made of letters, digits and underscores.
  const char* name;
  // The extension is part of the case: the WAVE bytes accepted here under .wav are refused as
  // mono.txt in FailureCases.
  const char* source_name;
  // A maker and not the bytes themselves, so that listing the tests neither reads files nor starts
  // the native conversion behind AdpcmOfExample; the source is built when its case runs.
  SourceMaker source;
  std::vector<std::string> rate_and_volume;  // and any further arguments
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be shown as a dump of the object's bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

// Volume is in 256ths: "128" halves, "512" doubles and "-256" inverts the signal. All cases here
// must end with status 0 in both builds, also wave_8000_low_pass_refused, where the conversion
// itself still has to succeed.
std::vector<ConversionCase> ConversionCases() {
  return {
      {"example_15625_full", "voice.wav", ExampleWave, {"15625", "256"}},
      {"example_10417_full", "voice.wav", ExampleWave, {"10417", "256"}},
      {"example_7813_half", "voice.wav", ExampleWave, {"7813", "128"}},
      {"example_5208_double", "voice.wav", ExampleWave, {"5208", "512"}},
      {"example_3906_full", "voice.wav", ExampleWave, {"3906", "256"}},
      {"example_31250_inverted", "voice.wav", ExampleWave, {"31250", "-256"}},
      {"example_44100_silent", "voice.wav", ExampleWave, {"44100", "0"}},
      // A factor of 16 drives the converted samples beyond 16 bits.
      {"example_15625_beyond_16_bits", "voice.wav", ExampleWave, {"15625", "4096"}},
      {"example_fifth_argument_ignored", "voice.wav", ExampleWave, {"15625", "256", "extra", "more"}},
      {"wave_8000_up_to_15625", "low.wav", Wave(8000, 16000), {"15625", "256"}},
      // The low-pass edge (0.48 x 10000 Hz) is not below half of 8000 Hz.
      {"wave_8000_low_pass_refused", "low.wav", Wave(8000, 16000), {"20000", "256"}},
      {"wave_48000_to_15625", "high.wav", Wave(48000, 48000), {"15625", "300"}},
      {"wave_96000_to_3906", "high.wav", Wave(96000, 96000), {"3906", "256"}},
      {"wave_11025_to_10417", "mid.wav", Wave(11025, 22050), {"10417", "200"}},
      // The most output per input the program accepts: 64 samples.
      {"wave_1000_up_64_times", "slow.wav", Wave(1000, 500), {"64000", "256"}},
      {"wave_upper_case_extension", "Mid.WAV", Wave(22050, 22050), {"15625", "256"}},
      {"wave_odd_data_bytes", "odd.wav", WaveWithOddDataBytes(22050, 11025), {"15625", "256"}},
      {"wave_extra_chunks", "list.Wav", WaveWithExtraChunks(16000, 16000), {"7813", "256"}},
      {"wave_data_declared_longer", "short.wav", WaveDeclaringMoreData(32000, 8000), {"15625", "256"}},
      {"wave_extensible_pcm", "ext.wav", WaveWithFormat(ExtensibleFormatData(kTagPcm, 1, 44100, 16), 44100, 8820),
       {"15625", "256"}},
      {"wave_fmt_of_40_bytes", "fmt40.wav", WaveWithFormat(FormatData(kTagPcm, 1, 32000, 16, 40), 32000, 6400),
       {"7813", "256"}},
      {"wave_no_samples", "silent.wav", [] { return riff_builder::SimpleWave(44100, {}); }, {"15625", "256"}},
      {"adpcm_of_example_to_7813", "voice.pcm", AdpcmOfExample, {"7813", "256"}},
      {"adpcm_of_example_to_20833_quiet", "voice.pcm", AdpcmOfExample, {"20833", "64"}},
      {"adpcm_every_code_upper_adp", "codes.ADP", AdpcmBytes, {"15625", "256"}},
  };
}

class ConversionTest : public TwoBuildsTest, public testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionTest, WritesTheNativeBuildsBytes) {
  const ConversionCase& c = GetParam();
  WriteBoth(c.source_name, c.source());
  std::vector<std::string> arguments{c.source_name, "out.pcm"};
  arguments.insert(arguments.end(), c.rate_and_volume.begin(), c.rate_and_volume.end());

  const ProgramRun native = RunNative(arguments);
  ASSERT_EQ(native.exit_code, 0) << native.err;
  const WindowsRun windows = RunWindows(arguments);
  // A short data chunk is noted on standard error alike.
  ExpectQuietSuccess(windows, native.err);

  const Bytes expected = NativeFile("out.pcm");
  const Bytes actual = WindowsFile("out.pcm");
  ASSERT_EQ(actual.size(), expected.size());
  EXPECT_TRUE(actual == expected) << "the destinations differ from byte "
                                  << std::mismatch(actual.begin(), actual.end(), expected.begin()).first - actual.begin();
  EXPECT_EQ(WindowsFiles(), NativeFiles());
}

INSTANTIATE_TEST_SUITE_P(Pairs, ConversionTest, testing::ValuesIn(ConversionCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(TwoBuildsTest, ExistingDestinationIsReplacedByTheNewBytes) {
  WriteBoth("voice.wav", ExampleWave());
  // Filler bytes under the destination's name. A build that appended to the old file, or left part
  // of it in place, would no longer match a freshly written result.
  WriteBoth("out.pcm", Bytes(50000, 0x42));
  const std::vector<std::string> arguments{"voice.wav", "out.pcm", "15625", "256"};
  ASSERT_EQ(RunNative(arguments).exit_code, 0);
  ExpectQuietSuccess(RunWindows(arguments));
  EXPECT_TRUE(WindowsFile("out.pcm") == NativeFile("out.pcm"));
  EXPECT_THAT(WindowsFiles(), ElementsAre("out.pcm", "voice.wav"));
}

TEST_F(TwoBuildsTest, WithoutStandardErrorTheBoxAloneShowsTheMessage) {
  WriteBoth("voice.wav", ExampleWave());
  {
    SCOPED_TRACE("failure");
    // The rate "fast" is refused, and the last argument tells ExpectOneMessage to require an empty
    // standard error while the box must still appear.
    ExpectOneMessage(RunWindows({"voice.wav", "out.pcm", "fast", "256"}, false),
                     "Illigal convert freq. [fast]", false);
  }
  {
    SCOPED_TRACE("success");
    const std::vector<std::string> arguments{"voice.wav", "out.pcm", "15625", "256"};
    ASSERT_EQ(RunNative(arguments).exit_code, 0);
    ExpectQuietSuccess(RunWindows(arguments, false));
    EXPECT_TRUE(WindowsFile("out.pcm") == NativeFile("out.pcm"));
  }
}

TEST_F(TwoBuildsTest, BackslashesSeparateFoldersOnWindows) {
  MakeFolderInBoth("take.2");
  WriteBoth("take.2/voice.wav", ExampleWave());
  WriteBoth("take.2/voice", ExampleWave());
  // The native build gets a forward slash because a backslash is an ordinary character of a file
  // name on the host. Both commands name the same source, so the outputs can be compared.
  ASSERT_EQ(RunNative({"take.2/voice.wav", "out.pcm", "15625", "256"}).exit_code, 0);
  ExpectQuietSuccess(RunWindows({"take.2\\voice.wav", "out.pcm", "15625", "256"}));
  EXPECT_TRUE(WindowsFile("out.pcm") == NativeFile("out.pcm"));
  // The dot of the folder's name is no extension of the file's.
  ExpectOneMessage(RunWindows({"take.2\\voice", "other.pcm", "15625", "256"}),
                   "Not support format. [take.2\\voice]");
}

// Wine's NUL is its own device, whatever happens to it; the native build's
// /dev/null is not run here: a faulty build running as root would replace
// the machine's /dev/null.
TEST_F(TwoBuildsTest, DeviceDestinationIsWrittenIntoNotReplaced) {
  WriteBoth("voice.wav", ExampleWave());
  ExpectQuietSuccess(RunWindows({"voice.wav", "NUL", "15625", "256"}));
  // The listing has no entry named NUL or any temporary file, so the output went to the device and
  // not into the folder.
  EXPECT_THAT(WindowsFiles(), ElementsAre("voice.wav"));
}

// ------------------------------------------------------------- failures

struct FailureCase {
  // One refusal that both builds must make with status 1. The message is the box's full text; what
  // the native build prints is derived from it.
  const char* name;
  std::vector<std::string> arguments;
  std::string message;  // as the box shows it, lines joined by CR LF
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Several cases pin the order of the checks. A bad rate is named before a bad volume, and two
// channels are reported as stereo before the sample size is looked at, both for 8 and for 24 bits.
// A volume of -1 is refused here although ConversionCases accepts -256.
std::vector<FailureCase> FailureCases() {
  return {
      {"no_arguments", {}, kUsage},
      {"three_arguments", {"mono.wav", "out.pcm", "15625"}, kUsage},
      {"freq_letters_before_bad_volume", {"mono.wav", "out.pcm", "abc", "x"}, "Illigal convert freq. [abc]"},
      {"freq_minus_one", {"mono.wav", "out.pcm", "-1", "256"}, "Illigal convert freq. [-1]"},
      {"freq_zero", {"mono.wav", "out.pcm", "0", "256"}, "Illigal convert freq. [0]"},
      {"freq_beyond_64_times_the_source", {"slow.wav", "out.pcm", "64001", "256"}, "Illigal convert freq. [64001]"},
      {"volume_minus_one", {"mono.wav", "out.pcm", "15625", "-1"}, "Illigal volume. 100%=256 [-1]"},
      {"volume_letters", {"mono.wav", "out.pcm", "15625", "loud"}, "Illigal volume. 100%=256 [loud]"},
      {"source_missing", {"none.wav", "out.pcm", "15625", "256"}, "Not found source file. [none.wav]"},
      // Passed on as typed: no wildcard expansion by the C runtime.
      {"source_wildcard", {"*.wav", "out.pcm", "15625", "256"}, "Not found source file. [*.wav]"},
      {"source_is_folder", {"folder.wav", "out.pcm", "15625", "256"}, "Not found source file. [folder.wav]"},
      {"source_empty", {"empty.txt", "out.pcm", "15625", "256"}, "This file is empty. [empty.txt]"},
      {"source_extension", {"mono.txt", "out.pcm", "15625", "256"}, "Not support format. [mono.txt]"},
      {"source_not_riff", {"junk.wav", "out.pcm", "15625", "256"}, "Not support format. [junk.wav]"},
      {"source_data_before_fmt", {"late.wav", "out.pcm", "15625", "256"}, "Not support format. [late.wav]"},
      {"source_stereo", {"stereo.wav", "out.pcm", "15625", "256"}, "Not support stereo format. [stereo.wav]"},
      {"source_stereo_8bit", {"stereo8.wav", "out.pcm", "15625", "256"}, "Not support stereo format. [stereo8.wav]"},
      {"source_8bit", {"mono8.wav", "out.pcm", "15625", "256"}, "Not support 8bits format. [mono8.wav]"},
      {"source_24bit", {"pcm24.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("pcm24.wav")},
      {"source_32bit_integer", {"pcm32.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("pcm32.wav")},
      {"source_32bit_float", {"float32.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("float32.wav")},
      {"source_tag3_16bit", {"float16.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("float16.wav")},
      {"source_ima_adpcm", {"ima.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("ima.wav")},
      {"source_4_channels", {"quad.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("quad.wav")},
      {"source_0_channels", {"nochannels.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("nochannels.wav")},
      {"source_tag0_16bit_mono", {"tag0.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("tag0.wav")},
      {"source_extensible_float", {"ext_float.wav", "out.pcm", "15625", "256"}, NotSupportedLayout("ext_float.wav")},
      {"source_stereo_24bit", {"stereo24.wav", "out.pcm", "15625", "256"}, "Not support stereo format. [stereo24.wav]"},
      {"source_name_outside_the_code_page", {kMissingName, "out.pcm", "15625", "256"},
       "Not found source file. [" + kMissingName + "]"},
      // The same file under two names: replacing it would lose the source.
      {"source_is_destination", {"mono.wav", "./mono.wav", "15625", "256"},
       "Source and destination are the same file. [./mono.wav]"},
  };
}

class FailureTest : public TwoBuildsTest, public testing::WithParamInterface<FailureCase> {
 protected:
  // All the sources are written for each case, so a case needs only its arguments. A new file here
  // must be added through WriteBoth, or the two builds would see different folders.
  void SetUp() override {
    TwoBuildsTest::SetUp();
    const std::vector<int16_t> samples = Signal(100, 1);
    WriteBoth("mono.wav", riff_builder::SimpleWave(44100, samples));
    // At 1000 Hz the highest accepted rate is 64 x 1000 = 64000, which ConversionCases uses; the
    // failure case asks for 64001.
    WriteBoth("slow.wav", riff_builder::SimpleWave(1000, samples));
    WriteBoth("empty.txt", {});
    WriteBoth("mono.txt", riff_builder::SimpleWave(44100, samples));
    WriteBoth("junk.wav", Bytes(64, 'j'));
    WriteBoth("late.wav", RiffBuilder().Chunk("data", Pcm16(samples)).Chunk("fmt ", FormatData(1, 1, 44100, 16)).Wave());
    WriteBoth("stereo.wav", riff_builder::SimpleWave(44100, samples, 2, 16));
    WriteBoth("stereo8.wav", riff_builder::SimpleWave(44100, samples, 2, 8));
    WriteBoth("mono8.wav", riff_builder::SimpleWave(44100, samples, 1, 8));
    // The same 16-bit samples follow whatever format is declared, so these files differ in their
    // headers and a refusal has to come from the header alone.
    const auto layout = [&](const std::string& name, const Bytes& format) {
      WriteBoth(name, riff_builder::WaveWithFormat(format, samples));
    };
    layout("pcm24.wav", FormatData(kTagPcm, 1, 48000, 24));
    layout("pcm32.wav", FormatData(kTagPcm, 1, 44100, 32));
    layout("float32.wav", FormatData(kTagFloat, 1, 44100, 32));
    layout("float16.wav", FormatData(kTagFloat, 1, 44100, 16));
    layout("ima.wav", FormatData(kTagImaAdpcm, 1, 44100, 4, 20));
    layout("quad.wav", FormatData(kTagPcm, 4, 44100, 16));
    layout("nochannels.wav", FormatData(kTagPcm, 0, 44100, 16));
    layout("tag0.wav", FormatData(0, 1, 44100, 16));
    layout("ext_float.wav", ExtensibleFormatData(kTagFloat, 1, 44100, 32));
    layout("stereo24.wav", FormatData(kTagPcm, 2, 48000, 24));
    // A folder with an accepted extension, so the name gives no reason to refuse it and the
    // program has to notice what kind of entry it is.
    MakeFolderInBoth("folder.wav");
  }
};

TEST_P(FailureTest, ShowsTheNativeMessageAndWritesNothing) {
  const FailureCase& c = GetParam();
  // Taken after SetUp has written the sources and before the program runs, so that the comparison
  // at the end shows any entry the refused run added or removed.
  const std::vector<std::string> before = WindowsFiles();

  const ProgramRun native = RunNative(c.arguments);
  EXPECT_EQ(native.exit_code, 1);
  // The whole of standard error is compared, so a further line of output from the native build
  // fails the case too.
  EXPECT_EQ(native.err, NativeLines(c.message));
  ExpectOneMessage(RunWindows(c.arguments), c.message);
  EXPECT_EQ(WindowsFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(Messages, FailureTest, testing::ValuesIn(FailureCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// The order is proved by the source: none.wav does not exist, so a program that looked at it first
// would show the message about a missing source file instead.
TEST_F(TwoBuildsTest, EngineThatCannotBeBoundIsReportedBeforeTheSourceIsLookedAt) {
  const struct {
    const char* name;
    std::function<void()> install;  // what to put beside voxkilnwin.exe
    // An empty string is contained in any text, so HasSubstr then passes and only the first line
    // of the message is checked.
    const char* reason;             // part of the message's second line, if known
  } cases[] = {
      {"no library", [&] { InstallWindowsEngine(""); }, ""},
      {"export missing", [&] { InstallWindowsEngine(VOXKILN_INCOMPLETE_ENGINE); }, "cvpcmFin"},
      {"not a library",
       [&] {
         // Clears the library of the previous case, and a file of 100 filler bytes then takes its
         // name, so the loader finds something there that it cannot load.
         InstallWindowsEngine("");
         test_files::WriteBytes(windows_bin_ / "voxkiln.dll", Bytes(100, 'x'));
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture and run in order, each replacing what the one before it left
    // beside the program.
    c.install();
    const WindowsRun run = RunWindows({"none.wav", "out.pcm", "15625", "256"});
    ASSERT_EQ(run.runner_failure, "");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exit_code, 1);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(FirstLine(run.boxes[0].text), "Can not load voxkiln.dll");
    EXPECT_THAT(run.boxes[0].text, HasSubstr(c.reason));
    EXPECT_EQ(run.err, run.boxes[0].text + "\r\n");
    // An empty matcher list: the working folder must hold nothing at all, since this test writes
    // no source either.
    EXPECT_THAT(WindowsFiles(), ElementsAre());
  }
}

// The engine is loaded from beside the program by full path: one in the
// working folder, which the system's own search would find, is not used.
TEST_F(TwoBuildsTest, EngineInTheWorkingFolderIsNotLoaded) {
  InstallWindowsEngine("");
  fs::copy_file(VOXKILN_WIN32_BIN "/voxkiln.dll", windows_work_ / "voxkiln.dll");
  const WindowsRun run = RunWindows({"none.wav", "out.pcm", "15625", "256"});
  ASSERT_EQ(run.runner_failure, "");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(FirstLine(run.boxes[0].text), "Can not load voxkiln.dll");
  EXPECT_THAT(WindowsFiles(), ElementsAre("voxkiln.dll"));
}

// Checks that the first line names the destination as typed on each system and that the second
// gives a reason, and that the failed run leaves the folder as it was.
TEST_F(TwoBuildsTest, DestinationThatCannotBeWrittenIsNamedAndNothingIsLeftBehind) {
  WriteBoth("voice.wav", ExampleWave());
  MakeFolderInBoth("taken.pcm");
  const struct {
    const char* native_destination;
    const char* windows_destination;
    // Where this is nullptr the wording is not compared, because it comes from different systems;
    // it is enough that some reason follows.
    const char* reason;  // the second line; nullptr: the system's reason, in each system's words
  } cases[] = {
      {"missing/out.pcm", "missing\\out.pcm", nullptr},
      // A folder in the same words on both.
      {"taken.pcm", "taken.pcm", "Is a directory"},
      {".", ".", "Is a directory"},
      {"taken.pcm/", "taken.pcm\\", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windows_destination);
    const std::string native_line = std::string("Can not write destination file. [") + c.native_destination + "]";
    const std::string windows_line = std::string("Can not write destination file. [") + c.windows_destination + "]";
    const ProgramRun native = RunNative({"voice.wav", c.native_destination, "15625", "256"});
    EXPECT_EQ(native.exit_code, 1);
    const WindowsRun windows = RunWindows({"voice.wav", c.windows_destination, "15625", "256"});
    ASSERT_EQ(windows.runner_failure, "");
    ASSERT_TRUE(windows.ended);
    EXPECT_EQ(windows.exit_code, 1);
    ASSERT_EQ(windows.boxes.size(), 1u);
    if (c.reason != nullptr) {
      EXPECT_EQ(native.err, native_line + "\n" + c.reason + "\n");
      EXPECT_EQ(windows.boxes[0].text, windows_line + "\r\n" + c.reason);
    } else {
      EXPECT_THAT(native.err, StartsWith(native_line + "\n"));
      EXPECT_THAT(windows.boxes[0].text, StartsWith(windows_line + "\r\n"));
      // The 2 is the CR LF after the first line. A longer text proves that the second line is not
      // empty.
      EXPECT_GT(windows.boxes[0].text.size(), windows_line.size() + 2);
    }
    EXPECT_EQ(windows.err, windows.boxes[0].text + "\r\n");
    EXPECT_THAT(WindowsFiles(), ElementsAre("taken.pcm", "voice.wav"));
    // The last case names the folder itself with a trailing separator, so this shows that no file
    // was placed inside it.
    EXPECT_TRUE(fs::is_empty(windows_work_ / "taken.pcm"));
  }
}

// Names the ANSI code page cannot spell reach the program as typed: the
// Windows build reads and writes them, also in such a folder, and shows
// them in its messages.
TEST_F(TwoBuildsTest, NamesOutsideTheCodePageReachTheProgramAsTyped) {
  // The names are UTF-8 on the host side and are written here directly, so a build that lost
  // characters on the way would fail to find the source.
  WriteBoth(kVoiceName, ExampleWave());
  MakeFolderInBoth(kFolderName);
  const std::vector<std::string> arguments{kVoiceName, kOutputName, "15625", "256"};
  ASSERT_EQ(RunNative(arguments).exit_code, 0);
  ExpectQuietSuccess(RunWindows(arguments));
  EXPECT_TRUE(WindowsFile(kOutputName) == NativeFile(kOutputName));

  ASSERT_EQ(RunNative({kVoiceName, kFolderName + "/" + kOutputName, "7813", "256"}).exit_code, 0);
  // The same conversion into the folder, with each system's own separator. The result is then read
  // through host paths, so both lookups below use a forward slash.
  ExpectQuietSuccess(RunWindows({kVoiceName, kFolderName + "\\" + kOutputName, "7813", "256"}));
  EXPECT_TRUE(WindowsFile(kFolderName + "/" + kOutputName) == NativeFile(kFolderName + "/" + kOutputName));
  EXPECT_EQ(WindowsFiles(), NativeFiles());
  // Exactly one entry with exactly this name, so neither a substitute spelling nor a leftover
  // temporary file goes unnoticed.
  EXPECT_EQ(test_files::FolderEntries(windows_work_.path() / kFolderName), std::vector<std::string>{kOutputName});

  // The second spelling differs only by a leading ".\", and the message must repeat it with its
  // characters intact in the box and on standard error.
  ExpectOneMessage(RunWindows({kVoiceName, ".\\" + kVoiceName, "15625", "256"}),
                   "Source and destination are the same file. [.\\" + kVoiceName + "]");
}

// ------------------------------------------------------------- deliverables

std::string Objdump(const std::string& file) {
  // The temporary folder is also the working folder of objdump, so the file has to be given by an
  // absolute path.
  TempFolder captures;
  const ProgramRun run =
      run_program::RunProgram(VOXKILN_OBJDUMP, {"-p", file}, captures.path().string(), captures.path().string(), {});
  // Not fatal, as the function returns a value. After a failure the output is still returned and
  // the caller's checks work on whatever it contains.
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run.out;
}

// The names of the export table, from objdump's "[Ordinal/Name Pointer]" list.
std::vector<std::string> ExportedNames(const std::string& dump) {
  // Reads names only between the table's heading and the first line without brackets, since the
  // dump has other sections before and after. A line such as "[   0] cvpcm" yields "cvpcm", the
  // text after the first closing bracket and its spaces.
  std::vector<std::string> names;
  std::istringstream lines(dump);
  bool in_table = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos) {
      in_table = true;
      continue;
    }
    if (!in_table) continue;
    const size_t bracket = line.find(']');
    if (line.find('[') == std::string::npos || bracket == std::string::npos) break;
    names.push_back(line.substr(line.find_first_not_of(' ', bracket + 1)));
  }
  // Sorted by byte value so that the expected list does not depend on the order in the dump;
  // capitals come first, which puts DLLStartUp before adpcm2pcm.
  std::sort(names.begin(), names.end());
  return names;
}

// Takes the rest of each line that carries the key: "DLL Name: KERNEL32.dll" gives "KERNEL32.dll".
// Order and repetitions are kept as they stand in the dump.
std::vector<std::string> ImportedLibraries(const std::string& dump) {
  std::vector<std::string> libraries;
  std::istringstream lines(dump);
  const std::string key = "DLL Name: ";
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(key);
    if (at != std::string::npos) libraries.push_back(line.substr(at + key.size()));
  }
  return libraries;
}

// The list has to match in full, so an additional export fails as much as a missing one. A name
// with 32-bit stdcall decoration, such as a trailing @4, would not match either.
TEST(WindowsDeliverables, LibraryExportsTheEightFunctionsUnderPlainNamesAlone) {
  EXPECT_THAT(ExportedNames(Objdump(VOXKILN_WIN32_BIN "/voxkiln.dll")),
              ElementsAre("DLLStartUp", "adpcm2pcm", "cvpcm", "cvpcmFin", "initM6258", "set_filter",
                          "set_freq", "set_vol"));
}

TEST(WindowsDeliverables, NeedNoCompilerRuntimeLibraries) {
  for (const char* file : {VOXKILN_WIN32_BIN "/voxkiln.dll", VOXKILN_WIN32_BIN "/voxkilnwin.exe"}) {
    const std::vector<std::string> libraries = ImportedLibraries(Objdump(file));
    // Guards the loop below, which would pass without checking anything if the dump held no import
    // lines.
    EXPECT_FALSE(libraries.empty()) << file;
    // libgcc_s_dw2-1.dll, libstdc++-6.dll, libwinpthread-1.dll.
    for (const std::string& library : libraries) EXPECT_THAT(library, testing::Not(StartsWith("lib"))) << file;
  }
}

// In the PE header subsystem 2 is the Windows graphical one and 3 the console one, so a program
// linked for the console fails here.
TEST(WindowsDeliverables, ProgramIsWindowed) {
  EXPECT_THAT(Objdump(VOXKILN_WIN32_BIN "/voxkilnwin.exe"), testing::ContainsRegex("Subsystem\\s+00000002"));
}

TEST(WindowsDeliverables, LibraryRecordsItsHandleWhenLoaded) {
  TempFolder work;
  const fs::path report = work.path() / "report";
  const ProgramRun run = run_program::RunProgram(
      VOXKILN_WINE,
      {VOXKILN_MODAL_RUNNER, "--report", WinePath(report), "--startup", WinePath(VOXKILN_WIN32_BIN "/voxkiln.dll")},
      work.path().string(), work.path().string(), WineEnvironment());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The whole report is compared, so any additional line or other value fails the test.
  EXPECT_EQ(test_files::ReadText(report.string()), "startup\t1\n");
}

}  // namespace
