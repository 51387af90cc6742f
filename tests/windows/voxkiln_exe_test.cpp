// The 64-bit Windows build of the everyday tool (voxkiln.exe with
// libvoxkiln-codec.dll and the report's fonts beside it), run under Wine,
// against the native voxkiln: the same files in a folder and the same
// arguments must leave the same files in it, byte for byte, print the same
// output and messages and return the same exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "soundio/sound_fixtures.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using run_program::Child;
using run_program::ProgramRun;
using test_files::Bytes;
using test_files::TempFolder;

const std::string kNative = VOXKILN_NATIVE_BIN "/voxkiln";
const std::string kWindows = VOXKILN_WIN64_BIN "/voxkiln.exe";
// How the program's command line starts under Wine: its Windows name.
const std::string kWindowsCommand = "\\voxkiln.exe";

// サンプル.wav and the same name in Shift-JIS, as an X68000 list spells it.
const std::string kJapaneseWave = "\xE3\x82\xB5\xE3\x83\xB3\xE3\x83\x97\xE3\x83\xAB.wav";
const std::string kJapaneseWaveInShiftJis = "\x83\x54\x83\x93\x83\x76\x83\x8B.wav";

std::vector<std::string> WineEnvironment() {
  return {"WINEPREFIX=" VOXKILN_WINE_PREFIX, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=", "LC_ALL=C.UTF-8"};
}

// Text as the native build prints it: Windows' text mode writes CR LF.
std::string Lf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// Every file of a folder, by name, with its bytes.
std::map<std::string, Bytes> Contents(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).string()] = test_files::ReadBytes(entry.path().string());
    }
  }
  return files;
}

std::vector<float> Tone(int rate) { return sound_fixtures::tone(rate * 3 / 2, rate, 440.0, 0.5); }

void WriteText(const fs::path& path, const std::string& text) {
  test_files::WriteBytes(path.string(), Bytes(text.begin(), text.end()));
}

// The example voice as ADPCM, made once by the native build.
const Bytes& VoiceAdpcm() {
  static const Bytes adpcm = [] {
    TempFolder work;
    TempFolder captures;
    fs::copy_file(VOXKILN_EXAMPLE_WAV, work / "voice.wav");
    const ProgramRun run = run_program::RunProgram(kNative, {"encode", "voice.wav"}, work.path().string(),
                                                   captures.path().string());
    if (run.exit_code != 0) throw std::runtime_error("native conversion failed: " + run.err);
    return test_files::ReadBytes(work / "voice.pcm");
  }();
  return adpcm;
}

// The files every case starts from: the example voice, a FLAC, Ogg Vorbis,
// Opus and MP3 of a tone, the voice under a Japanese name and as ADPCM (made
// by the native build), a damaged WAVE, two lists and an older output.
void MakeFixtures(const fs::path& folder) {
  fs::copy_file(VOXKILN_EXAMPLE_WAV, folder / "voice.wav");
  fs::copy_file(VOXKILN_EXAMPLE_WAV, folder / kJapaneseWave);
  test_files::WriteBytes((folder / "voice.pcm").string(), VoiceAdpcm());
  sound_fixtures::write_sound((folder / "tone.flac").string(), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1, Tone(44100));
  sound_fixtures::write_sound((folder / "tone.ogg").string(), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1, Tone(44100));
  sound_fixtures::write_sound((folder / "tone.opus").string(), SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1, Tone(48000));
  sound_fixtures::write_sound((folder / "tone.mp3").string(), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 1,
                              Tone(44100));
  Bytes cut = test_files::ReadBytes(VOXKILN_EXAMPLE_WAV);
  cut.resize(cut.size() / 2);
  test_files::WriteBytes((folder / "cut.wav").string(), cut);
  WriteText(folder / "bank.pdl", "0=tone.flac\n1=voice.wav\n2=voice.pcm\n");
  WriteText(folder / "japanese.pdl", "0=" + kJapaneseWaveInShiftJis + "\r\n1=tone.ogg\r\n");
  WriteText(folder / "exists.pcm", "an older file");
}

// The fixtures, made once (an Ogg stream's serial number is random) and
// copied into each folder.
void CopyFixtures(const fs::path& folder) {
  static const TempFolder made;
  static const bool ready = (MakeFixtures(made.path()), true);
  if (ready) fs::copy(made.path(), folder, fs::copy_options::recursive);
}

struct Case {
  std::string name;
  std::vector<std::string> arguments;
  int exit_code;
  std::string stdin_file;  // in the folder; none for /dev/null
  bool binary_stdout = false;
};

// The test's environment (less what run_program leaves out) and extra.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (run_program::Inherited(*entry)) environment.emplace_back(*entry);
  }
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

ProgramRun RunIn(const std::string& program, const std::vector<std::string>& arguments, const fs::path& folder,
                 const std::string& stdin_file, const std::vector<std::string>& extra) {
  TempFolder captures;
  const std::vector<std::string> environment = Environment(extra);
  Child child(program, arguments, folder.string(), captures / "stdout", captures / "stderr", &environment, false,
              stdin_file.empty() ? "/dev/null" : (folder / stdin_file).string());
  return child.Wait(std::chrono::seconds(120));
}

// Runs the Windows program under Wine. On a loaded machine Wine now and then
// fails to start a program at all ("ShellExecuteEx failed"), before the
// program has run or touched a file: such a start is tried again.
ProgramRun RunUnderWine(const std::vector<std::string>& arguments, const fs::path& folder,
                        const std::string& stdin_file) {
  std::vector<std::string> wine_arguments{kWindows};
  wine_arguments.insert(wine_arguments.end(), arguments.begin(), arguments.end());
  ProgramRun run;
  for (int attempt = 0; attempt < 3; ++attempt) {
    run = RunIn(VOXKILN_WINE, wine_arguments, folder, stdin_file, WineEnvironment());
    if (run.out.find("ShellExecuteEx failed") == std::string::npos) break;
  }
  return run;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SameAsNative : public testing::TestWithParam<Case> {};

TEST_P(SameAsNative, LeavesTheSameFilesOutputAndStatus) {
  const Case& c = GetParam();
  TempFolder native_folder;
  TempFolder windows_folder;
  CopyFixtures(native_folder.path());
  CopyFixtures(windows_folder.path());

  const ProgramRun native = RunIn(kNative, c.arguments, native_folder.path(), c.stdin_file, {});
  const ProgramRun windows = RunUnderWine(c.arguments, windows_folder.path(), c.stdin_file);

  ASSERT_FALSE(windows.timed_out);
  EXPECT_EQ(native.exit_code, c.exit_code) << native.err;
  EXPECT_EQ(windows.exit_code, native.exit_code) << windows.err;
  EXPECT_EQ(Lf(windows.err), native.err);
  if (c.binary_stdout) {
    EXPECT_EQ(windows.out, native.out);
  } else {
    EXPECT_EQ(Lf(windows.out), native.out);
  }
  // Every file the same, none left over (no temporary, no partial file).
  const std::map<std::string, Bytes> native_files = Contents(native_folder.path());
  const std::map<std::string, Bytes> windows_files = Contents(windows_folder.path());
  for (const auto& [name, bytes] : native_files) {
    const auto found = windows_files.find(name);
    ASSERT_NE(found, windows_files.end()) << name << " is missing";
    EXPECT_TRUE(found->second == bytes) << name << " differs";
  }
  for (const auto& [name, bytes] : windows_files) EXPECT_TRUE(native_files.contains(name)) << name << " is extra";
}

INSTANTIATE_TEST_SUITE_P(
    WindowsBuild, SameAsNative,
    testing::Values(
        // Each format, best and seed mode, decoding, information.
        Case{"wave_best", {"encode", "voice.wav", "-o", "best.pcm"}, 0, ""},
        Case{"wave_seed_at_7813", {"encode", "voice.wav", "-o", "seed.pcm", "--mode", "seed", "-r", "7813"}, 0, ""},
        Case{"flac", {"encode", "tone.flac"}, 0, ""},
        Case{"ogg_vorbis", {"encode", "tone.ogg"}, 0, ""},
        Case{"opus", {"encode", "tone.opus"}, 0, ""},
        Case{"mp3", {"encode", "tone.mp3"}, 0, ""},
        Case{"decode", {"decode", "voice.pcm"}, 0, ""},
        // The text, whose figures are rounded: --json's 17 digits may differ
        // in the last between the two systems' logarithms.
        Case{"info", {"info", "voice.wav", "voice.pcm", "tone.mp3"}, 0, ""},
        // Standard input and output, in binary.
        Case{"stdin_to_stdout", {"encode", "-", "-o", "-"}, 0, "voice.wav", true},
        Case{"decode_to_stdout", {"decode", "-", "-o", "-"}, 0, "voice.pcm", true},
        // Names beyond ASCII, and Shift-JIS lists; PDX banks.
        Case{"japanese_name", {"encode", kJapaneseWave}, 0, ""},
        Case{"pdx_bank", {"pdx", "build", "bank.pdl"}, 0, ""},
        Case{"pdx_shift_jis_list", {"pdx", "build", "japanese.pdl"}, 0, ""},
        // The report's picture, drawn with the fonts beside the program.
        Case{"report_png", {"report", "voice.wav", "voice.pcm", "-o", "report.png"}, 0, ""},
        // Usage errors and failures: the statuses, the messages, no file left.
        Case{"no_command", {}, 2, ""},
        Case{"unknown_option", {"encode", "--no-such-option", "voice.wav"}, 2, ""},
        Case{"missing_input", {"encode", "absent.wav"}, 1, ""},
        Case{"damaged_input_leaves_nothing", {"encode", "cut.wav", "-o", "cut.pcm"}, 1, ""},
        Case{"batch_with_one_failure", {"encode", "voice.wav", "absent.wav", "tone.flac"}, 1, ""},
        Case{"existing_output_kept", {"encode", "voice.wav", "-o", "exists.pcm"}, 1, ""},
        Case{"existing_output_replaced_with_f", {"encode", "voice.wav", "-o", "exists.pcm", "-f"}, 0, ""},
        Case{"own_output_refused", {"encode", "voice.wav", "-o", "voice.wav", "-f"}, 1, ""},
        Case{"own_output_by_another_name", {"encode", "voice.wav", "-o", "./voice.wav", "-f"}, 1, ""}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

// The Unix processes of running Windows programs, working in folder, whose
// command line starts with program (Wine names them by their Windows command
// line): the program's own process, which Wine may have started apart from
// the wine command that asked for it.
std::vector<pid_t> WindowsProcesses(const std::string& program, const fs::path& folder) {
  std::vector<pid_t> found;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    if (fs::read_symlink(entry.path() / "cwd", gone) != fs::canonical(folder) || gone) continue;
    const std::string command = test_files::ReadText((entry.path() / "cmdline").string());
    const std::string first = command.substr(0, command.find('\0'));
    if (first.size() >= program.size() && first.compare(first.size() - program.size(), program.size(), program) == 0) {
      found.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return found;
}

// Ctrl-C (SIGINT, which Wine hands the program as the console's Ctrl-C
// event) in the middle of a long encode: the program ends with 128 + SIGINT
// and removes its temporary, so the folder holds the input alone.
TEST(WindowsInterrupt, CtrlCLeavesNoPartialFile) {
  TempFolder folder;
  TempFolder captures;
  sound_fixtures::write_sound(folder / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1,
                              sound_fixtures::tone(44100 * 400, 44100, 440.0, 0.5));
  const std::vector<std::string> environment = Environment(WineEnvironment());
  Child child(VOXKILN_WINE, {kWindows, "encode", "long.wav"}, folder.path().string(), captures / "stdout",
              captures / "stderr", &environment);
  // Interrupted once the temporary exists: the encode is under way.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool writing = false;
  while (!writing && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : folder.entries()) writing = writing || name.find(".voxkiln-") != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(writing) << "the encode never started";
  const std::vector<pid_t> programs = WindowsProcesses(kWindowsCommand, folder.path());
  ASSERT_FALSE(programs.empty());
  for (const pid_t pid : programs) kill(pid, SIGINT);
  const ProgramRun run = child.Wait(std::chrono::seconds(60));
  // The program's process is not always the wine command's own.
  while (!WindowsProcesses(kWindowsCommand, folder.path()).empty() &&
         std::chrono::steady_clock::now() < deadline + std::chrono::seconds(60)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(run.exit_code, 128 + SIGINT) << run.err;
  EXPECT_NE(run.err.find("no partial file was left behind"), std::string::npos) << run.err;
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"long.wav"});
}

}  // namespace
