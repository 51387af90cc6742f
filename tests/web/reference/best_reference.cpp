// best_reference IN.wav OUT.pcm RATE [--effort N] [--model NAME] [--shape S] [--headroom DB]:
// best mode's pipeline (volume 100 %, no gain) on a 16-bit mono RIFF WAVE
// with a plain 44-byte header, as the page's tests make them.
// best_reference --defaults: best mode's defaults as JSON, for the page's
// settings to be checked against.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "best/best_encoder.h"
#include "trellis/search_options.h"

namespace {

// Turns command-line arguments into BestOptions, decodes the input's samples to floats, passes
// both to encode_best and writes the returned bytes out. The source rate comes from the file's
// header, the target rate from the third argument. Malformed usage exits with 2; a rejected input
// or a caught exception exits with 1.
int usage() {
  std::fprintf(stderr,
               "usage: best_reference IN.wav OUT.pcm RATE [--effort N] [--model NAME] [--shape S] [--headroom DB]\n"
               "       best_reference --defaults\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using voxkiln::best::BestOptions;
  if (argc == 2 && std::strcmp(argv[1], "--defaults") == 0) {
    const BestOptions defaults;
    // The temporary string lives until the printf call ends, so its c_str() stays valid. The shape
    // value comes from the trellis constant, not from BestOptions.
    std::printf("{\"effort\": %d, \"model\": \"%s\", \"headroom\": %g, \"shape\": %g}\n", defaults.effort,
                std::string(voxkiln::models::model_name(defaults.model)).c_str(), defaults.headroom_db,
                voxkiln::trellis::kDefaultShapeStrength);
    return 0;
  }
  // The program name and three positionals make 4, and each option adds a name and a value, so a
  // valid count is even: one option gives 6.
  if (argc < 4 || argc % 2 != 0) return usage();
  try {
    BestOptions options;
    // Text that is not a number makes stod throw, which ends in the handler below with status 1,
    // not the usage text.
    options.dst_rate = std::stod(argv[3]);
    for (int i = 4; i + 1 < argc; i += 2) {
      const std::string name = argv[i];
      const char* value = argv[i + 1];
      if (name == "--effort") {
        options.effort = std::stoi(value);
      } else if (name == "--model") {
        const auto model = voxkiln::models::parse_model(value);
        if (!model) return usage();
        options.model = *model;
      } else if (name == "--shape") {
        options.shape_strength = std::stod(value);
      } else if (name == "--headroom") {
        options.headroom_db = std::stod(value);
      } else {
        return usage();
      }
    }

    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size test comes first so that the indexing stays in bounds; an input that could not be
    // opened reads as empty and stops here too.
    if (file.size() < 44 || std::string(file.begin(), file.begin() + 4) != "RIFF" || file[22] != 1 ||
        file[34] != 16) {
      std::fprintf(stderr, "%s: not a 16-bit mono WAVE with a plain header\n", argv[1]);
      return 1;
    }
    // Little-endian: 40 1F 00 00 gives 8000. The top byte is widened to unsigned before its shift,
    // keeping bit 31 out of a signed int.
    options.src_rate = file[24] | file[25] << 8 | file[26] << 16 | uint32_t{file[27]} << 24;
    std::vector<float> samples;
    for (size_t i = 44; i + 1 < file.size(); i += 2) {
      // The int16_t cast restores the sign: bytes 00 80 become -32768, then -1.0.
      samples.push_back(static_cast<float>(static_cast<int16_t>(file[i] | file[i + 1] << 8)) / 32768.0f);
    }
    const std::vector<uint8_t> bytes = voxkiln::best::encode_best(samples, options);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "best_reference: %s\n", error.what());
    return 1;
  }
}
