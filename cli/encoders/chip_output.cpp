#include "cli/encoders/chip_output.h"

#include <algorithm>

#include "codec/adpcm.h"

namespace voxkiln::cli {
namespace {

// decode_bytes counts in 32 bits; pieces keep every count small.
constexpr size_t kPieceBytes = size_t{1} << 20;

}  // namespace

std::vector<int16_t> chip_output(std::span<const uint8_t> bytes) {
  std::vector<int16_t> samples(2 * bytes.size());
  AdpcmDecoderState decoder{};
  decoder_reset(decoder);
  for (size_t done = 0; done < bytes.size(); done += kPieceBytes) {
    const size_t piece = std::min(kPieceBytes, bytes.size() - done);
    decode_bytes(bytes.data() + done, static_cast<int32_t>(piece), samples.data() + 2 * done, decoder);
  }
  return samples;
}

}  // namespace voxkiln::cli
