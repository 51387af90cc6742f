// Fuzz target: any bytes as a WAVE file for the page's reader
// (web/wasm/wave_reader.cpp), compiled natively.
//
// read_wave either refuses the file with an InputError or gives a sound the
// file can hold: a rate and a channel count its header may declare, at least
// one sample and no more frames than the file's data bytes make. Anything
// else it throws, running out of memory included, is a finding: the reader
// sizes what it allocates from the file, never from the header alone
// (scripts/fuzz.sh runs this target under a tight allocation limit).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/rates.h"
#include "wasm/wave_reader.h"

namespace {

std::string source_path;

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "wave reader contract broken: %s\n", what.c_str());
  std::abort();
}

void check(const voxkiln::web::Sound& sound, size_t file_size) {
  if (!voxkiln::settings::sound_rate_in_range(sound.rate)) finding("rate " + std::to_string(sound.rate));
  if (sound.channels < 1) finding("channels " + std::to_string(sound.channels));
  if (sound.samples.empty()) finding("a sound without samples");
  // Each frame takes at least one byte of each channel.
  const size_t most = file_size / static_cast<size_t>(sound.channels);
  if (sound.samples.size() > most) finding(std::to_string(sound.samples.size()) + " frames from a smaller file");
  if (static_cast<int64_t>(sound.samples.size()) > voxkiln::web::kMaxFrames) finding("more than kMaxFrames");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::error_code ignored;
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = (base / "voxkiln-wave-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  source_path = pattern + "/source.wav";
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(source_path).parent_path(), error);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream file(source_path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file) finding("cannot write the source file " + source_path);
  }
  try {
    check(voxkiln::web::read_wave(source_path), size);
  } catch (const voxkiln::web::InputError&) {
    // Refused with a reason for the user: what the reader must do.
  } catch (const std::exception& error) {
    finding(std::string("read_wave threw ") + error.what());
  }
  return 0;
}
