// Best mode: sound in, MSM6258 ADPCM out, as well as this project knows how.
//
//   samples (float, down-mixed, +-1.0 full scale) at src_rate; not a number
//     counts as 0, infinities and huge values are held to +-2^20
//     -> DC-removing high-pass (optional, on by default; linear phase, flat from 4 Hz)
//     -> level: gain, less the headroom, onto the accumulator's scale
//     -> rate conversion to dst_rate: the converter passed in (libsoxr's,
//        hq_best.h, on the command line and the page); none when the
//        samples are at dst_rate already
//     -> search encoder (trellis/search_encoder.h) against the decoder model
//     -> bytes, two codes each, the earlier in the low half
//
// Streaming: push pieces of any size, then finish. The bytes are the same for
// any division of the same samples and on every run; memory stays bounded on
// any length (the converter's blocks and the search's bounded delay).
//
//   BestEncoder encoder(options, hq_converter(options));  // throws std::invalid_argument (validate's text)
//   std::vector<uint8_t> bytes;
//   encoder.push(piece, bytes);       // appends what is decided; take it and clear as you like
//   encoder.finish(bytes);            // appends the rest
//
// A stream holds ceil(n / 2) bytes for n converted samples (n = the source
// length times dst_rate / src_rate, rounded), an odd count completed with a
// sample that holds the last value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <memory>

#include "best/best_options.h"
#include "best/rate_converter.h"
#include "best/sample_level.h"
#include "trellis/search_encoder.h"

namespace voxkiln::best {

class BestEncoder {
 public:
  // Samples pushed are at options.src_rate and `converter` takes them to
  // options.dst_rate; with no converter they are at options.dst_rate already
  // (options.src_rate is then the rate the source had, which only the checks
  // see), and the DC filter runs at that rate.
  BestEncoder(const BestOptions& options, std::unique_ptr<RateConverter> converter);

  void push(std::span<const float> samples, std::vector<uint8_t>& bytes);
  void finish(std::vector<uint8_t>& bytes);

  // Where to append the search's own accumulator value for each code (see
  // SearchEncoder::set_reconstruction); nullptr: nowhere.
  void set_reconstruction(std::vector<int32_t>* accumulators) { search_.set_reconstruction(accumulators); }

 private:
  // `samples` cleaned, filtered and levelled, converted and searched.
  void take(std::span<const float> samples, std::vector<uint8_t>& bytes);
  // scaled_ through the converter and the search.
  void convert(std::vector<uint8_t>& bytes);

  SampleLevel level_;
  std::unique_ptr<RateConverter> converter_;
  trellis::SearchEncoder search_;
  std::vector<float> scaled_;
  std::vector<float> targets_;
  bool finished_ = false;
};

}  // namespace voxkiln::best
