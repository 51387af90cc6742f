// best_reference IN.wav OUT.pcm RATE: best mode's pipeline at its defaults
// (volume 100 %, no gain) on a 16-bit mono RIFF WAVE with a plain 44-byte
// header, as the page's tests make them.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "best/best_encoder.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: best_reference IN.wav OUT.pcm RATE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 44 || std::string(file.begin(), file.begin() + 4) != "RIFF" || file[22] != 1 || file[34] != 16) {
    std::fprintf(stderr, "%s: not a 16-bit mono WAVE with a plain header\n", argv[1]);
    return 1;
  }
  const uint32_t rate = file[24] | file[25] << 8 | file[26] << 16 | uint32_t{file[27]} << 24;
  std::vector<float> samples;
  for (size_t i = 44; i + 1 < file.size(); i += 2) {
    samples.push_back(static_cast<float>(static_cast<int16_t>(file[i] | file[i + 1] << 8)) / 32768.0f);
  }
  voxkiln::best::BestOptions options;
  options.src_rate = rate;
  options.dst_rate = std::stod(argv[3]);
  const std::vector<uint8_t> bytes = voxkiln::best::encode_best(samples, options);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
