// Fuzz target: any bytes as a source file, loaded by TWaveFile.Load as a
// ".wav" and as a ".pcm" file and converted by TWaveFile.Convert through the
// real engine library.
//
// The engine is bound the way the program binds it: LoadEngine finds
// libvoxkiln.so beside this program (the fuzz build puts both in one folder)
// and looks up its exports. The input is the file exactly, so a finding
// replays with voxkilnwin itself on the same bytes.
//
// Besides what the sanitizers see, a result that breaks TWaveFile's own
// contract (voxkilnwin_WaveFile.h) stops the run as a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "platform/platform.h"
#include "voxkilnwin_WaveFile.h"
#include "voxkilnwin_engine_binding.h"

namespace {

using voxkilnwin::TWaveFile;

// Sources with more sample bytes than this are loaded but not converted: the
// conversion of long sources is measured by the long-input benchmark, and
// here it would only slow the search.
constexpr int32_t kMaxConvertedBytes = 64 * 1024;

// The destination rate and volume of each conversion, picked by the input's
// size so that every input converts the same way each time it runs.
constexpr int32_t kDestinationRates[] = {15625, 7812, 31250, 44100, 1, 1000000};
constexpr float kVolumes[] = {1.0f, 2.0f, -1.0f, 0.0f, 16.0f, 1.0e30f};

std::string source_folder;

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "source contract broken: %s\n", what.c_str());
  std::abort();
}

void write_source(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!file) finding("cannot write the source file " + path);
}

// The loaded samples as TWaveFile promises them.
void check_loaded(const TWaveFile& wave, bool adpcm, size_t file_size) {
  if (wave.DataSize < 0) finding("negative DataSize");
  if (adpcm) {
    if (int64_t{wave.DataSize} != 4 * static_cast<int64_t>(file_size)) finding("ADPCM DataSize");
    if (wave.Data.Length() != wave.DataSize) finding("ADPCM Data length");
    if (wave.RawSize != 0 || wave.RawData.Length() != 0) finding("raw file still held");
    if (!wave.HasPcm16MonoSamples()) finding("decoded ADPCM not taken as 16-bit mono PCM");
  } else if (wave.Data.Length() != int64_t{wave.DataSize} + 1) {
    finding("WAVE Data length");
  }
}

void convert(TWaveFile& wave, size_t file_size) {
  if (wave.DataSize > kMaxConvertedBytes) return;
  const uint32_t src_rate = wave.Format.nSamplesPerSec;
  const int32_t dst_rate = kDestinationRates[file_size % std::size(kDestinationRates)];
  const float volume = kVolumes[file_size / 7 % std::size(kVolumes)];
  const bool converted = wave.Convert(wave.Data.data(), wave.DataSize, static_cast<int32_t>(src_rate),
                                      dst_rate, volume);
  if (converted && (wave.OutSize < 0 || wave.OutData.Length() != wave.OutSize)) {
    finding("OutData does not hold exactly OutSize bytes");
  }
}

void load_and_convert(const std::string& path, bool adpcm, const uint8_t* data, size_t size) {
  write_source(path, data, size);
  TWaveFile wave;
  try {
    const int32_t result = wave.Load(path);
    if (result < voxkilnwin::kLoadOk || result > voxkilnwin::kLoadTooLarge) {
      finding("Load result " + std::to_string(result));
    }
    if (size == 0 && result != voxkilnwin::kLoadEmpty) finding("empty file not reported as empty");
    if (result != voxkilnwin::kLoadOk) return;
    check_loaded(wave, adpcm, size);
    convert(wave, size);
  } catch (const voxkilnwin::platform::EPlatformError&) {
    // A read error of the system: the program reports it by name.
  } catch (const std::bad_alloc&) {
    // A declared size the machine cannot hold: the program reports it.
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!voxkilnwin::LoadEngine()) {
    std::fprintf(stderr, "cannot bind the engine: %s\n", voxkilnwin::EngineLoadError().c_str());
    std::exit(1);
  }
  std::error_code ignored;
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = (base / "voxkiln-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  source_folder = pattern;
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(source_folder, error);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  load_and_convert(source_folder + "/source.wav", false, data, size);
  load_and_convert(source_folder + "/source.pcm", true, data, size);
  return 0;
}
