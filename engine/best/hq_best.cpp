/*
 * Builds the libsoxr converter from checked options and runs a whole recording through BestEncoder
 * in one push and one finish.
 */
#include "best/hq_best.h"

#include <stdexcept>
#include <string>

#include "best/hq_resampler.h"

namespace voxkiln::best {

std::unique_ptr<RateConverter> hq_converter(const BestOptions& options) {
  // Options best mode refuses are refused in its words, before libsoxr's.
  const std::string problem = validate(options);
  if (!problem.empty()) throw std::invalid_argument(problem);
  return std::make_unique<HqResampler>(options.src_rate, options.dst_rate, options.bandwidth);
}

std::vector<uint8_t> encode_best(std::span<const float> samples, const BestOptions& options) {
  BestEncoder encoder(options, hq_converter(options));
  std::vector<uint8_t> bytes;
  // Two codes share a byte, hence the halving: 48000 samples from 48000 to 15625 Hz reserve 7812 +
  // 16 bytes. The encoder's construction has already refused a zero src_rate.
  bytes.reserve(static_cast<size_t>(static_cast<double>(samples.size()) * options.dst_rate /
                                    options.src_rate / 2) + 16);
  encoder.push(samples, bytes);
  encoder.finish(bytes);
  return bytes;
}

}  // namespace voxkiln::best
